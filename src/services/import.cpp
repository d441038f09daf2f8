#include "services/exchange.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <vector>

#include "datafile/datafile.h"
#include "platform/files.h"
#include "services/common.h"
#include "services/import_fields.h"
#include "text/convert.h"

// Gives every record of the list that starts at `first` back to `pool`.
static void give_back(block_pool* pool, block* first)
{
    while (first != nullptr) {
        block* next = first->next;
        release_block(pool, first);
        first = next;
    }
}

bool import_records(const std::string& text, import_format format, field_reading reading, const char* input,
                    block_pool* pool, block** first, std::vector<std::string>* faults)
{
    *first = nullptr;
    import_rows rows{reading, {input, {}}, {}};
    bool whole = format == import_format::JSON ? read_json_rows(text, &rows)
                                               : read_csv_rows(text, format == import_format::TSV, &rows);
    std::vector<block> records =
        whole && rows.faults.said.empty() ? place_records(&rows) : std::vector<block>{};
    *faults = std::move(rows.faults.said);
    if (!faults->empty()) {
        return false;
    }
    block_chain list{nullptr, nullptr};
    for (const block& r : records) {
        block* record = new_block(pool);
        if (record == nullptr) {
            give_back(pool, list.first);
            faults->push_back("out of memory");
            return false;
        }
        *record = r;
        chain_append(&list, record, record);
    }
    *first = list.first;
    return true;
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
    bool read = read_stream(in, text);
    int error = errno;
    std::fclose(in);
    if (!read) {
        tell(shown(input) + " cannot be read: " + std::strerror(error));
    }
    return read;
}

static bool ends_with(const std::string& text, const char* suffix)
{
    std::size_t n = std::strlen(suffix);
    if (text.size() < n) {
        return false;
    }
    for (std::size_t i = 0; i < n; ++i) {
        if (ascii_upper(text[text.size() - n + i]) != ascii_upper(suffix[i])) {
            return false;
        }
    }
    return true;
}

import_format import_format_of(const std::string& format, const char* input, const std::string& text)
{
    if (!format.empty()) {
        return format == "json"  ? import_format::JSON
               : format == "tsv" ? import_format::TSV
                                 : import_format::CSV;
    }
    std::string name = input;
    if (ends_with(name, ".json")) {
        return import_format::JSON;
    }
    if (ends_with(name, ".tsv")) {
        return import_format::TSV;
    }
    std::size_t at = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0; // a byte-order mark
    std::size_t line_end = text.find('\n', at);
    bool tabs = text.find('\t', at) < line_end;
    if (ends_with(name, ".csv")) {
        return import_format::CSV;
    }
    while (at < text.size() && is_white_space(text[at])) {
        ++at;
    }
    if (at < text.size() && text[at] == '[') {
        return import_format::JSON;
    }
    return tabs ? import_format::TSV : import_format::CSV;
}

// A data file this import created is removed again when the import fails,
// so that a failure leaves things as they were.
static void remove_if_created(command_file* file)
{
    bool created = file->file.state.created;
    close_command_file(file);
    if (created) {
        std::remove(file->path);
    }
}

int import_command(const char* input, const char* path, const std::string& format, bool as_is)
{
    std::string text;
    if (!read_input(input, &text)) {
        return 2;
    }
    block_pool pool{};
    block* records = nullptr;
    const char* input_name = std::strcmp(input, "-") == 0 ? "standard input" : input;
    std::vector<std::string> faults;
    field_reading reading = as_is ? field_reading::AS_HELD : field_reading::TYPED;
    if (!import_records(text, import_format_of(format, input, text), reading, input_name, &pool, &records,
                        &faults)) {
        free_pool(&pool);
        for (const std::string& fault : faults) {
            std::fprintf(stderr, "%s\n", fault.c_str());
        }
        tell(shown(path) + " is left as it was");
        return 1;
    }
    command_file file{};
    if (!open_command_file(path, true, true, &file)) {
        free_pool(&pool);
        return 2;
    }
    // Records an import replaces are never lost without a trace.
    file.file.keep_backup = file.list != nullptr;
    save_outcome outcome{};
    int saved = save_blocks_quietly(path, &file.file, records, &outcome);
    free_pool(&pool);
    if (saved == 0) {
        remove_if_created(&file);
    } else {
        close_command_file(&file);
    }
    return tell_save(path, saved, outcome);
}
