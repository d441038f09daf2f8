#include "services/exchange.h"

#include <cstdlib>
#include <nlohmann/json.hpp>
#include <vector>

#include "blocks/fields.h"
#include "blocks/relation.h"
#include "blocks/rules.h"
#include "blocks/tracks.h"
#include "datafile/line_format.h"
#include "services/common.h"
#include "services/csv.h"
#include "services/import_fields.h"
#include "text/latin1.h"

using ordered_json = nlohmann::ordered_json;

static std::string length_text(float length)
{
    char text[64];
    return {text, format_length(length, text)};
}

// The role of each record, in list order: "" for a block, else the side
// of its block's structure part it is.
static std::vector<const char*> role_names(const block* first)
{
    std::vector<const char*> names;
    for (const record_role& role : roles_of(first)) {
        names.push_back(role.side < 0 ? "" : side_name(role.side));
    }
    return names;
}

// The header of a table: the 30 fields and the role.
static std::vector<std::string> export_header()
{
    std::vector<std::string> fields = field_names();
    fields.emplace_back(ROLE_COLUMN);
    return fields;
}

// The cells of record `r`, whose role is `role`, in the header's columns:
// the name and unit as UTF-8, the length with `decimal` as its mark, the
// integers as numbers or with `words` as a form shows them.
static std::vector<std::string> export_cells(const block* r, const char* role, bool words, char decimal)
{
    std::vector<std::string> cells = {latin1_to_utf8(r->name), length_text(r->length),
                                      latin1_to_utf8(r->unit)};
    std::size_t point = cells[1].find('.');
    if (point != std::string::npos) {
        cells[1][point] = decimal;
    }
    for (int field = FIRST_INTEGER_FIELD; field < FIELD_COUNT; ++field) {
        std::int16_t value = record_integer(r, field);
        cells.push_back(words ? field_word(field, value) : std::to_string(value));
    }
    cells.emplace_back(role);
    return cells;
}

std::string export_csv(const block* first, char separator, bool words)
{
    std::string out;
    csv_put_record(&out, export_header(), separator);
    std::vector<const char*> roles = role_names(first);
    std::size_t k = 0;
    // Where the semicolon parts the fields, the comma is the decimal mark.
    char decimal = separator == ';' ? ',' : '.';
    for (const block* r = first; r != nullptr; r = r->next, ++k) {
        std::vector<std::string> cells = export_cells(r, roles[k], words, decimal);
        for (std::size_t column = 0; column < cells.size(); ++column) {
            out += column > 0 ? std::string(1, separator) : "";
            // Names and units always quoted, so that a spreadsheet can keep them as text.
            if (is_text_column(static_cast<int>(column))) {
                csv_put_text(&out, cells[column]);
            } else {
                out += cells[column];
            }
        }
        out += "\r\n";
    }
    return out;
}

std::string export_tsv(const block* first, bool words)
{
    std::string out;
    std::vector<std::string> header = export_header();
    for (std::size_t i = 0; i < header.size(); ++i) {
        out += (i > 0 ? "\t" : "") + header[i];
    }
    out += '\n';
    std::vector<const char*> roles = role_names(first);
    std::size_t k = 0;
    for (const block* r = first; r != nullptr; r = r->next, ++k) {
        std::vector<std::string> cells = export_cells(r, roles[k], words, '.');
        for (std::size_t column = 0; column < cells.size(); ++column) {
            bool text = is_text_column(static_cast<int>(column));
            out += (column > 0 ? "\t" : "") + (text ? spreadsheet_guard(cells[column]) : cells[column]);
        }
        out += '\n';
    }
    return out;
}

// JSON text with every control character escaped: the library escapes
// codes below 32, and the delete and the C1 controls (U+007F to U+009F),
// which a terminal obeys too, are escaped here.
static std::string escaped_controls(const std::string& json)
{
    std::string out;
    out.reserve(json.size());
    for (std::size_t i = 0; i < json.size(); ++i) {
        auto c = static_cast<unsigned char>(json[i]);
        auto next = i + 1 < json.size() ? static_cast<unsigned char>(json[i + 1]) : 0U;
        if (c == 0x7F || (c == 0xC2 && next >= 0x80 && next <= 0x9F)) {
            static const char digits[] = "0123456789abcdef";
            unsigned code = c == 0x7F ? c : next;
            out += "\\u00";
            out += digits[code >> 4];
            out += digits[code & 15U];
            i += c == 0x7F ? 0 : 1;
            continue;
        }
        out += json[i];
    }
    return out;
}

std::string export_json(const block* first)
{
    std::string out = "[";
    const char* separator = "\n  ";
    std::vector<const char*> roles = role_names(first);
    std::size_t k = 0;
    for (const block* r = first; r != nullptr; r = r->next, ++k) {
        ordered_json object;
        object["name"] = latin1_to_utf8(r->name);
        // The number the file's two decimals stand for, so that it reads as the file does.
        double length = 0.0;
        (void)read_double(length_text(r->length), &length); // the file's own text always reads
        object["length"] = length;
        object["unit"] = latin1_to_utf8(r->unit);
        for (int field = FIRST_INTEGER_FIELD; field < FIELD_COUNT; ++field) {
            object[field_name(field)] = record_integer(r, field);
        }
        object[ROLE_COLUMN] = roles[k];
        out += separator + escaped_controls(object.dump());
        separator = ",\n  ";
    }
    out += first != nullptr ? "\n]\n" : "]\n";
    return out;
}
