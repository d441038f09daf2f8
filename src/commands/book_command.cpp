/*
 * Makes the layout book of a data file and delivers it in one of three ways: on standard output,
 * as HTML written into a file, or as a PDF a browser prints. The output's ending is judged and the
 * browser looked for before the data file is read, so a request that can't be met stops early. The
 * kept records and their problems then go to the layout writer, which feeds a stream through a
 * sink both for HTML and for the browser. Once check_and_keep has succeeded, each return closes
 * the command file first.
 */
#include "commands/book_command.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "book/book_pdf.h"
#include "datafile/file_words.h"
#include "datafile/output_file.h"
#include "platform/files.h"
#include "platform/process.h"
#include "services/check.h"
#include "services/common.h"
#include "text/convert.h"

// A sink that writes to `stream`; false once a write failed.
static book_sink stream_sink(std::FILE* stream)
{
    // The sink holds the bare pointer and doesn't own the stream, which must stay open as long as
    // the sink is used. The ferror test makes an earlier failure stick, even for an empty text,
    // whose 0 bytes written equal its size.
    return [stream](const std::string& text) {
        return std::fwrite(text.data(), 1, text.size(), stream) == text.size() && std::ferror(stream) == 0;
    };
}

// Prints the book of `file` to a PDF in a new unnamed temporary file,
// given in `*printed` rewound, or returns false with `*why`.  A signal that
// would end the run ends the print, and then the run by it, the data file
// closed first.
static bool print_book(const std::string& chromium, const std::string& name, std::time_t modified,
                       command_file* file, const std::vector<file_problem>& problems,
                       const book_options& options, std::FILE** printed, std::string* why)
{
    *printed = std::tmpfile();
    if (*printed == nullptr) {
        *why = std::string("no temporary file could be made: ") + std::strerror(errno);
        return false;
    }
    int ending = 0;
    *why = print_to_pdf(
        chromium,
        [&](std::FILE* page, const book_pages* pages) {
            // Each pass gets its own copy, so the page map goes into that pass alone and the
            // caller's options stay as given.
            book_options numbered = options;
            numbered.pages = pages;
            return write_layout_book(stream_sink(page), name, modified, file->list, problems, numbered);
        },
        *printed, &ending);
    // Tested ahead of `*why`, since a signal outranks a failed print. What is open is closed here
    // because the run ends in process_end_by and the caller's own closing isn't reached.
    if (ending != 0) {
        std::fclose(*printed);
        close_command_file(file);
        process_end_by(ending);
    }
    // The order matters: a failed print keeps its own reason, and only a good one is flushed and
    // rewound, so that copy_stream later reads from the first byte.
    if (!why->empty() || std::fflush(*printed) != 0 || std::fseek(*printed, 0, SEEK_SET) != 0) {
        *why = why->empty() ? std::string("the PDF could not be kept: ") + std::strerror(errno) : *why;
        std::fclose(*printed);
        *printed = nullptr;
        return false;
    }
    return true;
}

int book_command(const char* path, const char* out, const book_options& options)
{
    // Null and "-" both mean standard output, and such a book is HTML without a look at any
    // ending.
    bool to_file = out != nullptr && std::strcmp(out, "-") != 0;
    bool to_pdf = to_file && ends_with_any_case(out, ".pdf");
    bool to_html = to_file && (ends_with_any_case(out, ".html") || ends_with_any_case(out, ".htm"));
    if (to_file && !to_pdf && !to_html) {
        tell(shown(out) +
             " cannot be made: a book is written as HTML (-o NAME.html or .htm) or printed to PDF "
             "(-o NAME.pdf)");
        return 2;
    }
    std::string chromium = to_pdf ? process_find_browser() : "";
    if (to_pdf && chromium.empty()) {
        tell(shown(out) + " cannot be made: a PDF is printed by " + process_browser_hint() +
             "; or write the book as HTML (-o layout.html) and print it from a browser");
        return 2;
    }
    std::vector<file_problem> problems;
    long lines = 0;
    command_file file{};
    if (!check_and_keep(path, &problems, &lines, &file)) {
        return 2;
    }
    file_identity identity{};
    bool from_input = file.from_input;
    // Stays 0 for standard input, and also where the file's identity can't be had.
    std::time_t modified = !from_input && file_identity_of(path, &identity)
                               ? static_cast<std::time_t>(identity.modified_seconds)
                               : 0;
    std::string name = from_input ? "standard input" : path;
    if (!to_file) {
        std::string book = layout_book(name, modified, file.list, problems, options);
        close_command_file(&file);
        return write_output(book);
    }
    // A PDF is printed first, apart: the output's save holds the signals that end a run, which must
    // still end a browser that hangs.
    std::FILE* printed = nullptr;
    if (to_pdf) {
        std::string why;
        if (!print_book(chromium, name, modified, &file, problems, options, &printed, &why)) {
            close_command_file(&file);
            tell(shown(out) + " cannot be made: " + why + "; it is left as it was");
            return 2;
        }
    }
    output_file output{};
    file_failure failure{};
    std::FILE* stream = output_begin(out, from_input ? nullptr : &file.file.state, &output, &failure);
    if (stream == nullptr) {
        close_command_file(&file);
        if (printed != nullptr) {
            std::fclose(printed);
        }
        tell(describe_file_failure(out, &failure));
        return 2;
    }
    // Written as it is made: memory holds one block's section at a time.
    errno = 0;
    bool written = to_pdf
                       ? copy_stream(printed, stream)
                       : write_layout_book(stream_sink(stream), name, modified, file.list, problems, options);
    // The reason is taken before the closes below, which may change errno. A failure that left
    // errno at 0 is told as EIO.
    std::string why =
        written ? "" : std::string("cannot be written: ") + std::strerror(errno != 0 ? errno : EIO);
    if (printed != nullptr) {
        std::fclose(printed);
    }
    close_command_file(&file);
    if (!written) {
        output_abandon(&output);
        tell(shown(out) + " " + why + "; it is left as it was");
        return 2;
    }
    // The new book counts as written only when this succeeds, so a failure here still gives status
    // 2 after a good write.
    if (!output_finish(&output, &failure)) {
        tell(describe_file_failure(out, &failure) + "; it is left as it was");
        return 2;
    }
    return 0;
}
