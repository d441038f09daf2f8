/*
 * Turns the records of a data file into CSV or JSON text and writes it out. `export_command` opens
 * the file, has one of the two exporters walk its linked list and build the whole text in memory,
 * and closes the file before any output starts. Both exporters pass names and units through
 * `latin1_to_utf8` and lengths through `length_text`, so a value reads alike in either form.
 */
#include "commands/exchange.h"

#include <cstdlib>
#include <nlohmann/json.hpp>
#include <vector>

#include "blocks/fields.h"
#include "commands/common.h"
#include "commands/csv.h"
#include "datafile/line_format.h"
#include "text/latin1.h"

using ordered_json = nlohmann::ordered_json;

static std::string length_text(float length)
{
    char text[64];
    return {text, format_length(length, text)};
}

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
        // Names and units always quoted, so that a spreadsheet can keep them as text.
        csv_put_text(&out, latin1_to_utf8(r->name));
        out += ',' + length_text(r->length) + ',';
        csv_put_text(&out, latin1_to_utf8(r->unit));
        // Fields 0 to 2 are the name, length and unit written above; from 3 on, each is an
        // integer.
        for (int field = 3; field < FIELD_COUNT; ++field) {
            out += ',' + std::to_string(record_integer(r, field));
        }
        out += "\r\n";
    }
    return out;
}

std::string export_json(const block* first)
{
    std::string out = "[";
    // Written before each object, so that no comma trails the last one: two records give "[", a
    // line with the first object and a comma, a line with the second, then "]". An empty list
    // gives "[]".
    const char* separator = "\n  ";
    for (const block* r = first; r != nullptr; r = r->next) {
        // `ordered_json` keeps the keys as inserted, where plain `json` would sort them.
        ordered_json object;
        object["name"] = latin1_to_utf8(r->name);
        // The number the file's two decimals stand for, so that it reads as the file does.
        double length = 0.0;
        (void)read_double(length_text(r->length), &length); // the file's own text always reads
        object["length"] = length;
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
