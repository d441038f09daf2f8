#include "services/exchange.h"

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

// The cells of record `r`, whose role is `role`, indexed by column,
// into `*cells` (reused from row to row): the name and unit as UTF-8, the
// length with `decimal` as its mark, the integers as numbers or with
// `words` as a form shows them.
static void export_cells(std::vector<std::string>* cells, const block* r, const char* role, bool words,
                         char decimal)
{
    cells->resize(IMPORT_COLUMN_COUNT);
    std::vector<std::string>& cell = *cells;
    // Each cell made in the room the row before left it.
    cell[NAME_FIELD].clear();
    append_latin1_as_utf8(&cell[NAME_FIELD], r->name);
    char length[64];
    cell[LENGTH_FIELD].assign(length, format_length(r->length, length));
    std::size_t point = cell[LENGTH_FIELD].find('.');
    if (point != std::string::npos) {
        cell[LENGTH_FIELD][point] = decimal;
    }
    cell[UNIT_FIELD].clear();
    append_latin1_as_utf8(&cell[UNIT_FIELD], r->unit);
    for (int field = FIRST_INTEGER_FIELD; field < FIELD_COUNT; ++field) {
        std::int16_t value = record_integer(r, field);
        std::string& at = cell[static_cast<std::size_t>(field)];
        if (words) {
            at = field_word(field, value);
            continue;
        }
        char digits[8];
        at.assign(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
    }
    cell[FIELD_COUNT] = role;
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
        std::vector<std::string> cells;
        for (std::size_t k = piece_begin(piece); k < piece_end(piece, roles.size()); ++k) {
            export_cells(&cells, roles[k].record, role_word(roles[k]), words, decimal);
            for (int column : EXPORT_COLUMNS) {
                if (column != EXPORT_COLUMNS[0]) {
                    out += separator;
                }
                const std::string& cell = cells[static_cast<std::size_t>(column)];
                // Names and units always quoted, so that a spreadsheet can keep them as text.
                if (is_text_column(column)) {
                    csv_put_text(&out, cell);
                } else {
                    out += cell;
                }
            }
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
        std::vector<std::string> cells;
        for (std::size_t k = piece_begin(piece); k < piece_end(piece, roles.size()); ++k) {
            export_cells(&cells, roles[k].record, role_word(roles[k]), words, '.');
            for (int column : EXPORT_COLUMNS) {
                if (column != EXPORT_COLUMNS[0]) {
                    out += '\t';
                }
                const std::string& cell = cells[static_cast<std::size_t>(column)];
                if (is_text_column(column)) {
                    put_spreadsheet_text(&out, cell);
                } else {
                    out += cell;
                }
            }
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
