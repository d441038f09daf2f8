/*
 * Turns a list of blocks into CSV or JSON text and back, for export and import. Both formats share
 * the field numbers: 0 the name, 1 the length, 2 the unit, and from 3 on the 16-bit integers. On
 * import a value passes a take_ function that stores it or calls fault, which prints the reason
 * and clears a flag shared through origin, so one run can report many faults. Records gather in a
 * vector and reach the pool, then the data file, only if that flag is still set.
 */
#include "commands/exchange.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <sstream>
#include <vector>

#include "commands/common.h"
#include "commands/csv.h"
#include "datafile/datafile.h"
#include "datafile/lineformat.h"
#include "dialogue/prompt.h"
#include "platform/textfile.h"

using ordered_json = nlohmann::ordered_json;

// ---- export -------------------------------------------------------------------

static std::string length_text(float length)
{
    char text[64];
    return {text, format_length(length, text)};
}

// Columns stand in field order: the header comes from field_name, but fields 0, 1 and 2 are put in
// by hand, so a change to the field order has to be made here too. An empty list gives the header
// alone.
std::string export_csv(const block* first)
{
    std::string out;
    std::vector<std::string> fields;
    fields.reserve(FIELD_COUNT);
    for (int field = 0; field < FIELD_COUNT; ++field) {
        fields.emplace_back(field_name(field));
    }
    csv_put_record(&out, fields);
    for (const block* r = first; r != nullptr; r = r->next) {
        fields = {r->name, length_text(r->length), r->unit};
        for (int field = 3; field < FIELD_COUNT; ++field) {
            fields.push_back(std::to_string(record_integer(r, field)));
        }
        csv_put_record(&out, fields);
    }
    return out;
}

// Bytes as Latin-1 code points, in UTF-8.
static std::string latin1_to_utf8(const char* text)
{
    std::string out;
    for (const char* p = text; *p != '\0'; ++p) {
        auto c = static_cast<unsigned char>(*p);
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            // The lead byte takes the top two bits and the second byte the low six: 0xE9 becomes
            // 0xC3 0xA9. Without this, dump would throw on bytes that are no valid UTF-8.
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// Each block becomes one object on its own line, its keys in field order because ordered_json
// keeps the order of insertion. The length goes through its text first: a float of 12.3 widened
// straight to double would print as 12.300000190734863.
std::string export_json(const block* first)
{
    std::string out = "[";
    const char* separator = "\n  ";
    for (const block* r = first; r != nullptr; r = r->next) {
        ordered_json object;
        object["name"] = latin1_to_utf8(r->name);
        // The number the file's two decimals stand for, so that it reads as the file does.
        object["length"] = std::strtod(length_text(r->length).c_str(), nullptr);
        object["unit"] = latin1_to_utf8(r->unit);
        for (int field = 3; field < FIELD_COUNT; ++field) {
            object[field_name(field)] = record_integer(r, field);
        }
        out += separator + object.dump();
        separator = ",\n  ";
    }
    out += first != nullptr ? "\n]\n" : "]\n";
    return out;
}

// ---- checking what is imported --------------------------------------------------

namespace {

// Where a value came from, for the messages.
struct origin {
    const char* input;
    // Counted from 1: in CSV the record number, where the header is 1 and the first block 2; in
    // JSON the place in the array, where the first block is 1.
    long row;
    bool* sound; // set to false by every fault
};

} // namespace

// Prints a line such as `blocks.csv:3: unit: holds white space` and returns; the caller decides
// whether to skip the field, the row or the whole input.
static void fault(const origin& at, const std::string& column, const std::string& message)
{
    std::string line = shown(at.input) + ":" + std::to_string(at.row) + ": " + column + ": " + message;
    std::fprintf(stderr, "%s\n", line.c_str());
    *at.sound = false;
}

static bool holds_white_space(const std::string& text)
{
    for (char c : text) {
        if (is_white_space(c)) {
            return true;
        }
    }
    return false;
}

// A name or unit: what the data file can hold as one word of its field.
static void take_word(const origin& at, int field, const std::string& text, char* dest, std::size_t size)
{
    const char* column = field_name(field);
    if (field == 0 && text.empty()) {
        fault(at, column, "is empty");
    } else if (holds_white_space(text)) {
        fault(at, column, "holds white space");
    } else if (text.size() > size - 1) {
        fault(at, column, "is longer than " + std::to_string(size - 1) + " characters");
    } else if (text.find('\0') != std::string::npos ||
               text.find(static_cast<char>(TEXT_EOF_MARK)) != std::string::npos) {
        fault(at, column, "holds a NUL or Ctrl-Z byte, which a data file cannot hold");
    } else {
        // The size check above leaves room for the NUL, copied along with the text. After a fault
        // nothing is copied, and dest keeps the zeros of its new record.
        std::memcpy(dest, text.c_str(), text.size() + 1);
    }
}

static void take_length(const origin& at, const std::string& text, float* dest)
{
    float value = 0.0F;
    int in_range = 1;
    const char* end = convert_decimal(text.c_str(), &value, &in_range);
    // The whole text has to be used up: with `12.5x` the conversion stops at the x, short of the
    // end, and the value is refused.
    if (text.empty() || end != text.c_str() + text.size() || !std::isfinite(value)) {
        fault(at, "length", "'" + shown(text.c_str()) + "' is not a finite number");
        return;
    }
    *dest = value;
}

static void take_integer_value(const origin& at, int field, long long value, block* record)
{
    // Checked on the wide value, before the cast: 40000 cut to 16 bits would be stored as -25536.
    if (value < -32768 || value > 32767) {
        fault(at, field_name(field), std::to_string(value) + " does not fit 16 bits");
        return;
    }
    set_record_integer(record, field, static_cast<std::int16_t>(value));
}

static void take_integer_text(const origin& at, int field, const std::string& text, block* record)
{
    std::size_t digits = (!text.empty() && (text[0] == '+' || text[0] == '-')) ? 1 : 0;
    bool plain = text.size() > digits && text.find_first_not_of("0123456789", digits) == std::string::npos;
    if (!plain) {
        fault(at, field_name(field), "'" + shown(text.c_str()) + "' is not an integer");
        return;
    }
    // Has to come before std::stoll, which throws on a number too big for long long. Six digits
    // still let 999999 through, which take_integer_value then refuses.
    if (text.size() - digits > 6) {
        fault(at, field_name(field), text + " does not fit 16 bits");
        return;
    }
    take_integer_value(at, field, std::stoll(text), record);
}

// ---- CSV ------------------------------------------------------------------------

static int column_of(const std::string& name)
{
    for (int field = 0; field < FIELD_COUNT; ++field) {
        if (name == field_name(field)) {
            return field;
        }
    }
    return -1;
}

// The field each column of the header names; false when the header is not
// the 30 columns, each once.
static bool read_header(const std::vector<std::string>& header, const origin& at, std::vector<int>* fields)
{
    std::vector<bool> seen(FIELD_COUNT, false);
    for (const std::string& name : header) {
        int field = column_of(name);
        if (field < 0) {
            fault(at, "header", "'" + shown(name.c_str()) + "' is no column of a data file");
        } else if (seen[field]) {
            fault(at, "header", "'" + name + "' is named twice");
        } else {
            seen[field] = true;
        }
        // An unknown column goes in as -1, which must never be used as a field number; the fault
        // has already cleared the flag, so import_csv stops before it uses the list.
        fields->push_back(field);
    }
    for (int field = 0; field < FIELD_COUNT; ++field) {
        if (!seen[field]) {
            fault(at, "header", std::string("the column '") + field_name(field) + "' is missing");
        }
    }
    return *at.sound;
}

static void take_text(const origin& at, int field, const std::string& text, block* record)
{
    if (field == 0) {
        take_word(at, 0, text, record->name, sizeof record->name);
    } else if (field == 1) {
        take_length(at, text, &record->length);
    } else if (field == 2) {
        take_word(at, 2, text, record->unit, sizeof record->unit);
    } else {
        take_integer_text(at, field, text, record);
    }
}

// A bad header ends the import at once, since without it no cell can be matched to a field. A bad
// row is reported and skipped; the reader has moved on by then, so the faults of later rows are
// found in the same run.
static bool import_csv(const std::string& text, const char* input, std::vector<block>* records)
{
    bool sound = true;
    csv_reader reader;
    csv_start(&reader, &text);
    std::vector<std::string> fields;
    std::string error;
    std::vector<int> columns;
    int got = csv_next_record(&reader, &fields, &error);
    origin at{input, 1, &sound};
    if (got == 0) {
        fault(at, "header", "the input is empty");
        return false;
    }
    if (got < 0) {
        fault(at, "header", error);
        return false;
    }
    if (!read_header(fields, at, &columns)) {
        return false;
    }
    while ((got = csv_next_record(&reader, &fields, &error)) != 0) {
        at.row = reader.record;
        if (got < 0) {
            fault(at, "row", error);
            continue;
        }
        if (fields.size() != columns.size()) {
            fault(at, "row",
                  "has " + std::to_string(fields.size()) + " fields where the header has " +
                      std::to_string(columns.size()));
            continue;
        }
        block record{};
        for (std::size_t i = 0; i < fields.size(); ++i) {
            take_text(at, columns[i], fields[i], &record);
        }
        // Added even when a cell failed and its field was left at zero; import_records drops the
        // whole vector when `sound` is false.
        records->push_back(record);
    }
    return sound;
}

// ---- JSON -----------------------------------------------------------------------

// UTF-8 back to bytes, each code point one Latin-1 byte; false for a code
// point beyond Latin-1.
static bool utf8_to_latin1(const std::string& text, std::string* out)
{
    // Code points 0x80 to 0xFF start with 0xC2 or 0xC3, whose low two bits become the top two of
    // the byte: 0xC3 0xA9 gives 0xE9. The parser has already turned away malformed UTF-8.
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            *out += static_cast<char>(c);
        } else if ((c == 0xC2 || c == 0xC3) && i + 1 < text.size()) {
            *out += static_cast<char>(((c & 0x03) << 6) | (static_cast<unsigned char>(text[++i]) & 0x3F));
        } else {
            return false;
        }
    }
    return true;
}

static void take_json_value(const origin& at, int field, const ordered_json& value, block* record)
{
    const char* column = field_name(field);
    if (field == 0 || field == 2) {
        std::string bytes;
        if (!value.is_string()) {
            fault(at, column, "is not a string");
        } else if (!utf8_to_latin1(value.get<std::string>(), &bytes)) {
            fault(at, column, "holds a character beyond Latin-1");
        } else {
            take_text(at, field, bytes, record);
        }
        return;
    }
    if (field == 1) {
        double number = value.is_number() ? value.get<double>() : NAN;
        if (!std::isfinite(number)) {
            fault(at, column, "is not a finite number");
            return;
        }
        // The two decimals the file holds, converted as the file's own text would be.
        char text[400];
        // So 12.346 is taken as `12.35`. The largest finite double has 309 digits before the point
        // and with sign, point, decimals and NUL needs 314 bytes, which fit in the 400.
        std::snprintf(text, sizeof text, "%.2f", number);
        take_length(at, text, &record->length);
        return;
    }
    if (value.is_number_integer()) {
        take_integer_value(at, field, value.get<long long>(), record);
    } else if (value.is_number_unsigned()) {
        fault(at, column, "does not fit 16 bits");
    } else {
        fault(at, column, "is not an integer");
    }
}

static bool import_json(const std::string& text, const char* input, std::vector<block>* records)
{
    bool sound = true;
    origin at{input, 1, &sound};
    // The null means no parser callback, and false turns exceptions off: bad input, an empty text
    // included, gives a discarded value to test for.
    ordered_json document = ordered_json::parse(text, nullptr, false);
    if (document.is_discarded() || !document.is_array()) {
        fault(at, "input", document.is_discarded() ? "is not valid JSON" : "is not an array of objects");
        return false;
    }
    for (std::size_t i = 0; i < document.size(); ++i) {
        at.row = static_cast<long>(i + 1);
        const ordered_json& object = document[i];
        if (!object.is_object()) {
            fault(at, "row", "is not an object");
            continue;
        }
        block record{};
        for (int field = 0; field < FIELD_COUNT; ++field) {
            auto found = object.find(field_name(field));
            if (found == object.end()) {
                fault(at, field_name(field), "is missing");
                continue;
            }
            take_json_value(at, field, *found, &record);
        }
        // The loop above finds the missing fields, this one the keys it never asked for, so a
        // misspelt key is reported twice, once by each.
        for (const auto& item : object.items()) {
            if (column_of(item.key()) < 0) {
                fault(at, item.key(), "is no column of a data file");
            }
        }
        records->push_back(record);
    }
    return sound;
}

// Gives every record of the list that starts at `first` back to `pool`.
static void give_back(block_pool* pool, block* first)
{
    while (first != nullptr) {
        block* next = first->next;
        release_block(pool, first);
        first = next;
    }
}

// Works in two stages: the whole text is checked into a vector, and blocks are taken from the pool
// only when no fault was found. On failure `*first` is null. A sound input without records gives
// true, also with a null `*first`.
bool import_records(const std::string& text, bool json, const char* input, block_pool* pool, block** first)
{
    *first = nullptr;
    std::vector<block> records;
    bool sound = json ? import_json(text, input, &records) : import_csv(text, input, &records);
    if (!sound) {
        return false;
    }
    block* last = nullptr;
    for (const block& r : records) {
        block* record = new_block(pool);
        if (record == nullptr) {
            give_back(pool, *first);
            *first = nullptr;
            return false;
        }
        *record = r;
        // The copy above overwrote the whole block, its link included, so linking has to wait
        // until here.
        if (*first == nullptr) {
            *first = append_block(record, nullptr);
        } else {
            append_block(record, last); // behind the last record, so importing stays linear
        }
        last = record;
    }
    return true;
}

// ---- the commands -----------------------------------------------------------------

int export_command(const char* path, const std::string& format)
{
    command_file file{};
    if (!open_command_file(path, false, false, &file)) {
        return 2;
    }
    std::string text = format == "json" ? export_json(file.list) : export_csv(file.list);
    close_command_file(&file);
    return write_output(text);
}

static bool read_input(const char* input, std::string* text)
{
    if (std::strcmp(input, "-") == 0) {
        std::ostringstream contents;
        // Empty input sets the fail bit of `contents`, not of std::cin, so it counts as read and
        // is left for the importers to refuse.
        contents << std::cin.rdbuf();
        *text = contents.str();
        return !std::cin.bad();
    }
    // Binary, so that the bytes arrive as they are: on Windows, text mode would turn CR LF into LF
    // and end the input at a Ctrl-Z.
    std::ifstream in(input, std::ios::binary);
    if (!in) {
        tell(shown(input) + " cannot be read: " + std::strerror(errno));
        return false;
    }
    text->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// The input is read and checked in full before the data file is opened, so a refused input (status
// 1) never touches that file. Failing to read the input, or to open or save the data file, gives
// 2.
int import_command(const char* input, const char* path, const std::string& format)
{
    std::string text;
    if (!read_input(input, &text)) {
        return 2;
    }
    block_pool pool{};
    block* records = nullptr;
    const char* input_name = std::strcmp(input, "-") == 0 ? "standard input" : input;
    if (!import_records(text, format == "json", input_name, &pool, &records)) {
        free_pool(&pool);
        tell(shown(path) + " is left as it was");
        return 1;
    }
    command_file file{};
    if (!open_command_file(path, true, true, &file)) {
        free_pool(&pool);
        return 2;
    }
    save_outcome outcome{};
    // Only the imported records are handed over, not file.list: an import replaces the blocks of
    // the file and doesn't add to them. The records live in the pool, so it is freed after the
    // save.
    int saved = save_blocks_quietly(path, &file.file, records, &outcome);
    free_pool(&pool);
    close_command_file(&file);
    if (saved == 0) {
        tell(outcome.refusal != nullptr ? shown(path) + " " + outcome.refusal + ", so it is left unchanged"
                                        : shown(path) + " " + outcome.failure.action + ": " +
                                              outcome.failure.reason + "; it is left as it was");
        return 2;
    }
    if (outcome.backup_kept) {
        tell("the old contents of " + shown(path) + " are kept as " + shown(outcome.backup));
    }
    return 0;
}
