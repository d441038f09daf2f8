#include "commands/file_commands.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "datafile/datafile.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/parallel_format.h"
#include "services/check.h"
#include "services/common.h"
#include "services/exchange.h"
#include "services/import_update.h"
#include "services/list.h"
#include "text/convert.h"
#include "text/latin1.h"

// A sink onto standard output; with `masked`, a terminal is shown the
// text, never driven by it, while a file or a pipe gets every byte.
// `*status` is the exit status of the writes so far; the sink stops at the
// first failure or when the reader has gone.
static text_sink standard_output(int* status, bool masked)
{
    bool terminal = masked && console_is_terminal();
    return [status, terminal](const std::string& piece) {
        bool reader_gone = false;
        *status = write_output(terminal ? shown_lines(piece) : piece, &reader_gone);
        return *status == 0 && !reader_gone;
    };
}

int list_command(const char* path)
{
    command_file file{};
    if (!open_command_file(path, command_use::READS, false, &file)) {
        return 2;
    }
    int status = 0;
    // The table's names are shown masked already, and its bold header is meant for a terminal.
    (void)write_block_table(file.list, console_is_terminal() && console_takes_sequences(),
                            standard_output(&status, false));
    close_command_file(&file);
    return status;
}

int check_command(const char* path)
{
    std::vector<file_problem> problems;
    long lines = 0;
    if (!check_file(path, &problems, &lines)) {
        return 2;
    }
    if (problems.empty()) {
        return 0;
    }
    // A problem a line, "FILE:LINE: what", the pieces of a long list made on the helpers.
    std::string name = shown(path);
    auto format = [&](std::size_t piece, std::string text) {
        for (std::size_t k = piece_begin(piece); k < piece_end(piece, problems.size()); ++k) {
            char number[24];
            text += name;
            text += ':';
            text.append(number, std::to_chars(number, number + sizeof number, problems[k].line).ptr);
            text += ": ";
            text += problems[k].message;
            text += '\n';
        }
        return text;
    };
    int status = 0;
    (void)format_pieces(pieces_of(problems.size()), format, standard_output(&status, false));
    if (status != 0) {
        return 2;
    }
    std::fprintf(stderr, "%zu problem%s in %ld line%s\n", problems.size(), problems.size() == 1 ? "" : "s",
                 lines, lines == 1 ? "" : "s");
    return 1;
}

int export_command(const char* path, import_format format, char separator, bool words)
{
    command_file file{};
    if (!open_command_file(path, command_use::READS, false, &file)) {
        return 2;
    }
    int status = 0;
    text_sink sink = standard_output(&status, true);
    (void)export_table(format, file.list, sink, separator, words);
    close_command_file(&file);
    return status;
}

// Refuses what can never hold records and would only be read forever or
// fail part way: a folder, a device.
static bool input_is_readable(const char* input)
{
    file_kind kind = file_kind_of(input);
    if (kind == FILE_KIND_FOLDER) {
        tell(shown(input) + " cannot be read: it is a folder");
        return false;
    }
    if (kind == FILE_KIND_DEVICE) {
        tell(shown(input) + " cannot be read: it is a device, not a file of records");
        return false;
    }
    return true;
}

static bool read_stream(std::FILE* in, std::string* text)
{
    char buffer[1 << 16];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, in)) > 0) {
        text->append(buffer, got);
    }
    return std::ferror(in) == 0;
}

static bool read_input(const char* input, std::string* text)
{
    if (std::strcmp(input, "-") == 0) {
        if (!read_stream(stdin, text)) {
            tell(std::string("standard input cannot be read: ") + std::strerror(errno));
            return false;
        }
        return true;
    }
    if (!input_is_readable(input)) {
        return false;
    }
    std::FILE* in = std::fopen(input, "rb");
    if (in == nullptr) {
        tell(shown(input) + " cannot be read: " + std::strerror(errno));
        return false;
    }
    // Room for the whole file at once, which a text grown as it is read would copy over and over.
    file_identity identity{};
    if (file_identity_of(input, &identity) && identity.size > 0) {
        text->reserve(static_cast<std::size_t>(identity.size) + 1);
    }
    bool read = read_stream(in, text);
    int error = errno;
    std::fclose(in);
    if (!read) {
        tell(shown(input) + " cannot be read: " + std::strerror(error));
    }
    return read;
}

// Writes the faults of a refused import as `import_fault_lines` gives them.
static void tell_faults(const std::vector<std::string>& faults, const char* input)
{
    for (const std::string& line : import_fault_lines(faults, input)) {
        std::fprintf(stderr, "%s\n", line.c_str());
    }
}

// Merges the imported `records` (from `pool`, which this frees) into the
// open data file `*file` and saves it, saying what changed.
static int update_file(const char* path, command_file* file, const block* records,
                       const std::vector<std::uint32_t>& given, block_pool* pool)
{
    update_counts counts{};
    std::string refusal;
    bool merged = update_records(&file->list, &file->pool, records, given, &counts, &refusal);
    free_pool(pool);
    if (!merged) {
        close_command_file(file);
        tell(refusal);
        tell(shown(path) + " is left as it was");
        return 1;
    }
    std::string said = counted(counts.changed, "block") + " changed, " + std::to_string(counts.added) +
                       " added, " + std::to_string(counts.unchanged) + " unchanged";
    if (counts.changed + counts.added == 0) {
        close_command_file(file);
        remove_made_file(file); // an update of nothing makes no file
        tell(said + "; " + shown(path) + " is left as it was");
        return 0;
    }
    save_outcome outcome{};
    int saved = save_blocks_quietly(path, &file->file, file->list, &outcome);
    close_command_file(file);
    if (saved == 0) {
        remove_made_file(file);
    } else {
        tell(said);
    }
    return tell_save(path, saved, outcome);
}

int import_command(const import_request& request)
{
    const char* input = request.input;
    const char* path = request.path;
    std::string text;
    if (!read_input(input, &text)) {
        return 2;
    }
    block_pool pool{};
    block* records = nullptr;
    const char* input_name = std::strcmp(input, "-") == 0 ? "standard input" : input;
    std::vector<std::string> faults;
    field_reading reading = request.as_is ? field_reading::AS_HELD : field_reading::TYPED;
    import_encoding bytes = request.encoding == "utf8"     ? import_encoding::UTF8
                            : request.encoding == "latin1" ? import_encoding::LATIN1
                                                           : import_encoding::GUESSED;
    std::vector<std::uint32_t> given;
    std::vector<std::string> warnings;
    if (!import_records(text, import_format_of(request.format, input, text), reading, input_name, &pool,
                        &records, &faults, bytes, &given, &warnings)) {
        free_pool(&pool);
        tell_faults(faults, input_name);
        tell(shown(path) + " is left as it was");
        return 1;
    }
    for (const std::string& warning : warnings) {
        std::fprintf(stderr, "%s\n", warning.c_str());
    }
    command_file file{};
    if (!open_command_file(path, command_use::CREATES, true, &file)) {
        free_pool(&pool);
        return 2;
    }
    if (request.update) {
        return update_file(path, &file, records, given, &pool);
    }
    long held = count_records(file.list);
    long taken = count_records(records);
    // A table filtered before its export would take most of a layout with it unseen.
    if (import_removes_most(held, taken) && !request.replace) {
        free_pool(&pool);
        close_command_file(&file);
        tell(shown(path) + " holds " + counted(held, "record") + " and " + shown(input_name) + " " +
             std::to_string(taken) + ": the import would remove " + std::to_string(held - taken) +
             " of them; --replace replaces them all the same");
        tell(shown(path) + " is left as it was");
        return 1;
    }
    // Records an import replaces are never lost without a trace.
    file.file.keep_backup = file.list != nullptr;
    save_outcome outcome{};
    int saved = save_blocks_quietly(path, &file.file, records, &outcome);
    free_pool(&pool);
    close_command_file(&file);
    if (saved == 0) {
        remove_made_file(&file); // a failed import leaves things as they were
    }
    if (saved != 0 && held > 0) {
        tell(counted(held, "record") + " replaced by " + std::to_string(taken) +
             (taken < held
                  ? ": " + counted(held - taken, "record") + (held - taken == 1 ? " is" : " are") + " gone"
                  : ""));
    }
    return tell_save(path, saved, outcome);
}
