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

// The integer of column `field` of `r`, as a number or with `words` as a
// form shows it.
static std::string integer_text(const block* r, int field, bool words)
{
    std::int16_t value = record_integer(r, field);
    return words ? field_word(field, value) : std::to_string(value);
}

std::string export_csv(const block* first, char separator, bool words)
{
    std::string out;
    std::vector<std::string> fields = field_names();
    fields.emplace_back(ROLE_COLUMN);
    csv_put_record(&out, fields, separator);
    std::vector<const char*> roles = role_names(first);
    std::size_t k = 0;
    for (const block* r = first; r != nullptr; r = r->next, ++k) {
        // Names and units always quoted, so that a spreadsheet can keep them as text.
        csv_put_text(&out, latin1_to_utf8(r->name));
        std::string length = length_text(r->length);
        std::size_t point = length.find('.');
        if (separator == ';' && point != std::string::npos) {
            length[point] = ','; // the decimal mark of the spreadsheets that part fields so
        }
        out += separator + length + separator;
        csv_put_text(&out, latin1_to_utf8(r->unit));
        for (int field = FIRST_INTEGER_FIELD; field < FIELD_COUNT; ++field) {
            out += separator + integer_text(r, field, words);
        }
        out += separator;
        csv_put_text(&out, roles[k]);
        out += "\r\n";
    }
    return out;
}

std::string export_tsv(const block* first, bool words)
{
    std::string out;
    std::vector<std::string> fields = field_names();
    fields.emplace_back(ROLE_COLUMN);
    for (std::size_t i = 0; i < fields.size(); ++i) {
        out += (i > 0 ? "\t" : "") + fields[i];
    }
    out += '\n';
    std::vector<const char*> roles = role_names(first);
    std::size_t k = 0;
    for (const block* r = first; r != nullptr; r = r->next, ++k) {
        out += spreadsheet_guard(latin1_to_utf8(r->name)) + '\t' + length_text(r->length) + '\t' +
               spreadsheet_guard(latin1_to_utf8(r->unit));
        for (int field = FIRST_INTEGER_FIELD; field < FIELD_COUNT; ++field) {
            out += '\t' + integer_text(r, field, words);
        }
        out += std::string("\t") + roles[k] + '\n';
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
