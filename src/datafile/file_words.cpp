/*
 * Turns a load report or a file failure into a phrase with no closing full stop or line feed.
 */
#include "datafile/file_words.h"

#include "text/convert.h"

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
        // The std::string is needed because + cannot join two plain character pointers.
        words += std::string(words.empty() ? "" : ", and ") + "text after its end mark (Ctrl-Z) was not read";
    }
    return words;
}

std::string describe_failure(const file_failure* failure)
{
    std::string folder = failure->folder != nullptr
                             ? "no new file can be made in the folder '" + shown(failure->folder) + "': "
                             : "";
    // Unlike the folder, action and reason must not be null here.
    return std::string(failure->action) + ": " + folder + failure->reason;
}
