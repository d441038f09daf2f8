/*
 * Words the results of opening, loading and saving the data file for the user. The quiet functions
 * do the work and fill a failure, report or outcome structure, which is then turned into sentences
 * on standard output. Names go through `disk_name` and then `put_quoted`, so the user sees the
 * name used on disk. Open errors and load problems end with a pause; the outcome of a save does
 * not.
 */
#include "dialogue/file_messages.h"

#include <cstdio>
#include <cstring>

#include "datafile/file_words.h"
#include "dialogue/prompt.h"

// `name` is expected as `disk_name` gave it, since it is not converted here. `tail` follows the
// full stop directly, so a sentence passed in it starts with its own space.
static void put_file_error(const char* name, const file_failure* failure, const char* tail = "")
{
    std::fputs("\n\aError: The data file ", stdout);
    put_quoted(name);
    std::fprintf(stdout, " %s.%s\n", describe_failure(failure).c_str(), tail);
}

std::FILE* open_data_file(const char* name, data_file* file)
{
    const char* path = disk_name(name);
    file_failure failure{};
    if (open_data_file_quietly(path, true, file, &failure) == nullptr) {
        put_file_error(path, &failure);
        wait_for_enter();
        return nullptr;
    }
    return file->stream;
}

bool tell_load_problems(const char* name, const load_report* report)
{
    const char* path = disk_name(name);
    if (report->complete == 0) {
        // A zero `read_error` on an incomplete load is taken to mean that memory ran out, which is
        // why that message comes first.
        if (report->read_error == 0) {
            std::fputs(OUT_OF_MEMORY_TEXT, stdout); // the moment the load ran short
        }
        std::fputs("\n\aError: The data file ", stdout);
        put_quoted(path);
        if (report->read_error != 0) {
            std::fprintf(stdout, " could not be read to its end: %s.", std::strerror(report->read_error));
        } else {
            std::fputs(" was read only in part, for lack of memory.", stdout);
        }
        std::fputs(" Only the blocks read before are in memory, so the file will not be saved over.\n",
                   stdout);
        wait_for_enter();
        return true;
    }
    // Only a complete load gets this far, so what is told below is text not read in full, after
    // which a save is still possible.
    if (load_is_faithful(report)) {
        return false;
    }
    std::fputs("\n\aWarning: The data file ", stdout);
    put_quoted(path);
    std::fprintf(stdout, " was not read in full: %s", describe_unread(report).c_str());
    std::fputs(". A save first keeps the file as it is now as ", stdout);
    put_quoted(path, ".bak");
    std::fputs(".\n", stdout);
    wait_for_enter();
    return true;
}

int save_blocks(const char* name, data_file* file, const block* first, save_steps* steps)
{
    save_outcome outcome{};
    int saved = save_blocks_quietly(disk_name(name), file, first, &outcome, steps);
    // `name` is passed on unconverted because `tell_save_outcome` applies `disk_name` itself.
    tell_save_outcome(name, saved, &outcome);
    return saved;
}

void tell_save_outcome(const char* name, int saved, const save_outcome* outcome_of)
{
    const char* path = disk_name(name);
    const save_outcome& outcome = *outcome_of;
    if (saved == 0) {
        if (outcome.refusal != nullptr) {
            std::fputs("\n\aError: The data file ", stdout);
            put_quoted(path);
            std::fprintf(stdout, " %s, so it is left unchanged.\n", outcome.refusal);
        } else {
            put_file_error(path, &outcome.failure, " The file is left as it was.");
        }
        return;
    }
    // Without a backup the changed file was gone, so there is no version to name. The two branches
    // below write only the start of a sentence, which the next `if` finishes with the backup's
    // name; a new branch of that kind must also imply `backup_kept`.
    if (outcome.changed && !outcome.backup_kept) {
        std::fputs(
            "\nAnother program removed the data file while it was open; the blocks are saved under its "
            "name.\n",
            stdout);
    } else if (outcome.changed) {
        std::fputs("\nAnother program changed the data file while it was open; its version is kept as ",
                   stdout);
    } else if (outcome.backup_kept) {
        std::fputs("\nThe data file as it was before this save is kept as ", stdout);
    }
    if (outcome.backup_kept) {
        put_quoted(outcome.backup);
        std::fputs(".\n", stdout);
    }
    if (outcome.other_names > 0) {
        // One other name gives "1 other name (hard links), which keeps"; three give "3 other names
        // (hard links), which keep".
        std::fprintf(
            stdout,
            "\nThe data file has %u other name%s (hard links), which keep%s the version before this save.\n",
            outcome.other_names, outcome.other_names == 1 ? "" : "s", outcome.other_names == 1 ? "s" : "");
    }
}
