/*
 * Turns the results of loads and saves into English text, and only builds strings: no file is
 * touched and no argument changed. Paths and folders pass through `shown` before they are joined
 * in, while reasons and actions go in as they stand. The save wording reuses the failure wording,
 * so a change to the latter shows in both.
 */
#include "datafile/file_words.h"

#include <cstring>

#include "text/convert.h"

// Needs `lines_lost` above zero, which `describe_unread` checks first; with none lost,
// `first_lost` is 0 and names no line.
static std::string lost_lines(const load_report* report)
{
    std::string first = std::to_string(report->first_lost);
    if (report->lines_lost == 1) {
        return "1 line could not be read as it stands (line " + first + ")";
    }
    return std::to_string(report->lines_lost) + " lines could not be read as they stand (the first is line " +
           first + ")";
}

std::string describe_unread(const load_report* report)
{
    std::string words = report->lines_lost > 0 ? lost_lines(report) : "";
    if (report->after_mark != 0) {
        words += std::string(words.empty() ? "" : ", and ") + "text after its end mark (Ctrl-Z) was not read";
    }
    return words;
}

std::string describe_failure(const file_failure* failure)
{
    std::string folder = failure->folder != nullptr
                             ? "no new file can be made in the folder '" + shown(failure->folder) + "': "
                             : "";
    return std::string(failure->action) + ": " + folder + failure->reason;
}

std::string describe_file_failure(const char* path, const file_failure* failure)
{
    return shown(path) + " " + describe_failure(failure);
}

// Call it only for a load that stopped early: `complete` is not looked at, so a finished load, its
// `read_error` 0, would also be reported as out of memory.
std::string describe_read_in_part(const char* path, const load_report* report)
{
    std::string reason = report->read_error != 0 ? std::strerror(report->read_error) : "out of memory";
    return shown(path) + " could not be read in full: " + reason;
}

std::vector<std::string> describe_save(const char* path, int saved, const save_outcome* outcome)
{
    if (saved == 0) {
        // A refusal takes precedence, and `failure` is then not read.
        return {outcome->refusal != nullptr
                    ? shown(path) + " " + outcome->refusal + ", so it is left unchanged"
                    : shown(path) + " " + describe_failure(&outcome->failure) + "; it is left as it was"};
    }
    std::vector<std::string> said;
    // `changed` is tested before `backup_kept` alone, because a changed file that was kept sets
    // both and must be called the other program's version.
    if (outcome->changed && !outcome->backup_kept) {
        said.push_back("another program removed " + shown(path) +
                       " while it was open; the records are saved under its name");
    } else if (outcome->changed) {
        said.push_back("another program changed " + shown(path) +
                       " while it was open; its version is kept as " + shown(outcome->backup));
    } else if (outcome->backup_kept) {
        said.push_back("the old contents of " + shown(path) + " are kept as " + shown(outcome->backup));
    }
    // Independent of the backup cases above, so a save can yield two sentences.
    if (outcome->other_names > 0) {
        said.push_back(shown(path) + " has other names (hard links), which keep its old contents");
    }
    return said;
}
