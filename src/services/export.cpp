#include "services/exchange.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <vector>

#include "blocks/fields.h"
#include "blocks/relation.h"
#include "blocks/rules.h"
#include "blocks/tracks.h"
#include "datafile/line_format.h"
#include "platform/parallel_format.h"
#include "services/common.h"
#include "services/csv.h"
#include "services/import_fields.h"
#include "text/latin1.h"

// Appends `number` as the JSON library writes a number of its own (the
// shortest digits that read back to it, ".0" after a whole number, null for
// one beyond the finite), by the library's own conversion, without a
// document around it.
static void append_json_number(std::string* out, double number)
{
    if (!std::isfinite(number)) {
        *out += "null";
        return;
    }
    char digits[64];
    char* end = nlohmann::detail::to_chars(digits, digits + sizeof digits, number);
    out->append(digits, end);
}

static std::string length_text(float length)
{
    char text[64];
    return {text, format_length(length, text)};
}

// The role of `role` as the export names it: "" for a block, else the side
// of its block's structure part it is.  This function can't fail.
static const char* role_word(const record_role& role)
{
    return role.side < 0 ? "" : side_name(role.side);
}

// Appends the cell of `column` of record `r`, whose role is `role`: the
// name and unit as UTF-8, the length with `decimal` as its mark, an integer
// as a form shows it in words.
static void append_export_cell(std::string* out, const block* r, int column, const char* role, char decimal)
{
    if (column == NAME_FIELD || column == UNIT_FIELD) {
        append_latin1_as_utf8(out, column == NAME_FIELD ? r->name : r->unit);
        return;
    }
    if (column == ROLE_FIELD) {
        *out += role;
        return;
    }
    if (column == LENGTH_FIELD) {
        char length[64];
        std::size_t size = format_length(r->length, length);
        std::replace(length, length + size, '.', decimal);
        out->append(length, size);
        return;
    }
    *out +=
        field_word(column, record_integer(r, column)); // an integer with words; without, see append_integers
}

// The integers stand last among the columns, in the fields' order.
static constexpr std::size_t first_integer_column = IMPORT_COLUMN_COUNT - INTEGER_COUNT;
static_assert(EXPORT_COLUMNS[first_integer_column] == FIRST_INTEGER_FIELD &&
                  EXPORT_COLUMNS[IMPORT_COLUMN_COUNT - 1] == FIELD_COUNT - 1,
              "an export's integers follow its other columns in the fields' order");

// Appends the integers of `r` as numbers, each after `separator`, all at
// once: they are most of a row.
static void append_integers(std::string* out, const block* r, char separator)
{
    std::int16_t values[INTEGER_COUNT];
    record_integers(r, values);
    char text[INTEGER_COUNT * 7]; // "-32768" and its separator
    char* end = text;
    for (std::int16_t value : values) {
        *end++ = separator;
        end = std::to_chars(end, text + sizeof text, value).ptr;
    }
    out->append(text, end);
}

// Appends the row of `role`'s record, its cells in EXPORT_COLUMNS' order
// after `separator`s, its text cells as `put_text` writes them; `text` is
// room for a text cell.
static void append_export_row(std::string* out, std::string* text, const record_role& role, char separator,
                              bool words, char decimal, void (*put_text)(std::string*, const std::string&))
{
    std::size_t columns = words ? EXPORT_COLUMNS.size() : first_integer_column;
    for (std::size_t i = 0; i < columns; ++i) {
        int column = EXPORT_COLUMNS[i];
        if (i != 0) {
            *out += separator;
        }
        if (!is_text_column(column)) {
            append_export_cell(out, role.record, column, role_word(role), decimal);
            continue;
        }
        text->clear();
        append_export_cell(text, role.record, column, role_word(role), decimal);
        put_text(out, *text);
    }
    if (!words) {
        append_integers(out, role.record, separator);
    }
}

bool export_csv(const block* first, const text_sink& sink, char separator, bool words)
{
    std::string header;
    csv_put_record(&header, export_column_names(), separator);
    if (!sink(header)) {
        return false;
    }
    std::vector<record_role> roles = roles_of(first);
    // Where the semicolon parts the fields, the comma is the decimal mark.
    char decimal = separator == ';' ? ',' : '.';
    auto format = [&](std::size_t piece, std::string out) {
        std::string text;
        for (std::size_t k = piece_begin(piece); k < piece_end(piece, roles.size()); ++k) {
            // Names and units always quoted, so that a spreadsheet can keep them as text.
            append_export_row(&out, &text, roles[k], separator, words, decimal, csv_put_text);
            out += "\r\n";
        }
        return out;
    };
    return format_pieces(pieces_of(roles.size()), format, sink);
}

bool export_tsv(const block* first, const text_sink& sink, bool words)
{
    std::string header;
    for (const std::string& name : export_column_names()) {
        header += (header.empty() ? "" : "\t") + name;
    }
    if (!sink(header + "\n")) {
        return false;
    }
    std::vector<record_role> roles = roles_of(first);
    auto format = [&](std::size_t piece, std::string out) {
        std::string text;
        for (std::size_t k = piece_begin(piece); k < piece_end(piece, roles.size()); ++k) {
            append_export_row(&out, &text, roles[k], '\t', words, '.', put_spreadsheet_text);
            out += '\n';
        }
        return out;
    };
    return format_pieces(pieces_of(roles.size()), format, sink);
}

// Appends `text` (UTF-8) as a JSON string, escaped as the JSON library
// escapes it (the quote, the backslash, and the codes below 32: the five
// with a letter of their own, the others as \u00xx), and the delete and the
// C1 controls (U+007F to U+009F) escaped too, which a terminal obeys.
static void put_json_text(std::string* out, const std::string& text)
{
    static const char digits[] = "0123456789abcdef";
    *out += '"';
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0U;
        const char* named = c == '"'    ? "\\\""
                            : c == '\\' ? "\\\\"
                            : c == '\b' ? "\\b"
                            : c == '\t' ? "\\t"
                            : c == '\n' ? "\\n"
                            : c == '\f' ? "\\f"
                            : c == '\r' ? "\\r"
                                        : nullptr;
        if (named != nullptr) {
            *out += named;
        } else if (c < 0x20 || c == 0x7F || (c == 0xC2 && next >= 0x80 && next <= 0x9F)) {
            unsigned code = c == 0xC2 ? next : c;
            *out += "\\u00";
            *out += digits[code >> 4];
            *out += digits[code & 15U];
            i += c == 0xC2 ? 1 : 0;
        } else {
            *out += static_cast<char>(c);
        }
    }
    *out += '"';
}

// The keys of a record's object, indexed by column, each as it stands
// before its value: `"name":`, then `,"role":` and so on, made once.
static const std::vector<std::string>& json_keys()
{
    static const std::vector<std::string> keys = [] {
        std::vector<std::string> made(IMPORT_COLUMN_COUNT);
        for (int column : EXPORT_COLUMNS) {
            made[static_cast<std::size_t>(column)] = (column == EXPORT_COLUMNS[0] ? "\"" : ",\"") +
                                                     std::string(import_column_name(column)) + "\":";
        }
        return made;
    }();
    return keys;
}

// Record `r`, whose role is `role`, as one JSON object with its keys in
// EXPORT_COLUMNS' order, written as the library writes it (no blanks).
static void put_json_record(std::string* out, const block* r, const char* role)
{
    const std::vector<std::string>& keys = json_keys();
    *out += '{';
    for (int column : EXPORT_COLUMNS) {
        *out += keys[static_cast<std::size_t>(column)];
        if (column == NAME_FIELD || column == UNIT_FIELD) {
            put_json_text(out, latin1_to_utf8(column == NAME_FIELD ? r->name : r->unit));
        } else if (column == ROLE_FIELD) {
            put_json_text(out, role);
        } else if (column == LENGTH_FIELD) {
            // The number the file's two decimals stand for, so that it reads as the file does.
            double length = 0.0;
            (void)read_double(length_text(r->length), &length); // the file's own text always reads
            append_json_number(out, length);
        } else {
            char digits[8];
            char* end = std::to_chars(digits, digits + sizeof digits, record_integer(r, column)).ptr;
            out->append(digits, end);
        }
    }
    *out += '}';
}

bool export_json(const block* first, const text_sink& sink)
{
    std::vector<record_role> roles = roles_of(first);
    if (roles.empty()) {
        return sink("[]\n");
    }
    auto format = [&](std::size_t piece, std::string out) {
        for (std::size_t k = piece_begin(piece); k < piece_end(piece, roles.size()); ++k) {
            out += k == 0 ? "[\n  " : ",\n  ";
            put_json_record(&out, roles[k].record, role_word(roles[k]));
        }
        return out;
    };
    return format_pieces(pieces_of(roles.size()), format, sink) && sink("\n]\n");
}

// The whole text of an export whose pieces `write` hands to a sink.
static std::string whole(const std::function<bool(const text_sink&)>& write)
{
    std::string text;
    (void)write([&text](const std::string& piece) {
        text += piece;
        return true;
    });
    return text;
}

std::string export_csv(const block* first, char separator, bool words)
{
    return whole([&](const text_sink& sink) { return export_csv(first, sink, separator, words); });
}

std::string export_tsv(const block* first, bool words)
{
    return whole([&](const text_sink& sink) { return export_tsv(first, sink, words); });
}

std::string export_json(const block* first)
{
    return whole([&](const text_sink& sink) { return export_json(first, sink); });
}
