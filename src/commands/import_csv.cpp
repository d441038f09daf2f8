#include "commands/import_fields.h"

#include <vector>

#include "blocks/fields.h"
#include "commands/common.h"
#include "commands/csv.h"
#include "text/latin1.h"

// The field each column of the header names; false when the header is not
// the 30 columns, each once.
static bool read_header(const std::vector<std::string>& header, const origin& at, std::vector<int>* fields)
{
    std::vector<bool> seen(FIELD_COUNT, false);
    for (const std::string& name : header) {
        int field = field_of_name(name);
        if (field < 0) {
            import_fault(at, "header", "'" + shown(name.c_str()) + "' is no column of a data file");
        } else if (seen[field]) {
            import_fault(at, "header", "'" + name + "' is named twice");
        } else {
            seen[field] = true;
        }
        fields->push_back(field);
    }
    for (int field = 0; field < FIELD_COUNT; ++field) {
        if (!seen[field]) {
            import_fault(at, "header", std::string("the column '") + field_name(field) + "' is missing");
        }
    }
    return *at.sound;
}

// A name or unit cell as the data file holds it: the guard against formulas
// taken off, and, from UTF-8, each character back to its Latin-1 byte.
static void import_text_cell(const origin& at, int field, const std::string& cell, bool utf8, block* record)
{
    std::string text = spreadsheet_unguard(cell);
    std::string bytes;
    if (utf8 && !utf8_to_latin1(text, &bytes)) {
        import_fault(at, field_name(field), "holds a character beyond Latin-1");
        return;
    }
    import_text(at, field, utf8 ? bytes : text, record);
}

bool import_csv(const std::string& text, const char* input, std::vector<block>* records)
{
    bool sound = true;
    // A byte-order mark is no part of the header; input that is not UTF-8 is
    // read as Latin-1, a byte a character, as older exports wrote it.
    bool marked = text.compare(0, 3, "\xEF\xBB\xBF") == 0;
    std::string body = marked ? text.substr(3) : text;
    bool utf8 = is_utf8(body);
    csv_reader reader;
    csv_start(&reader, &body);
    std::vector<std::string> fields;
    std::string error;
    std::vector<int> columns;
    int got = csv_next_record(&reader, &fields, &error);
    origin at{input, 1, &sound};
    if (got == 0) {
        import_fault(at, "header", "the input is empty");
        return false;
    }
    if (got < 0) {
        import_fault(at, "header", error);
        return false;
    }
    if (!read_header(fields, at, &columns)) {
        return false;
    }
    while ((got = csv_next_record(&reader, &fields, &error)) != 0) {
        at.row = reader.record;
        if (got < 0) {
            import_fault(at, "row", error);
            continue;
        }
        if (fields.size() != columns.size()) {
            import_fault(at, "row",
                         "has " + std::to_string(fields.size()) + " fields where the header has " +
                             std::to_string(columns.size()));
            continue;
        }
        block record{};
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (columns[i] == 0 || columns[i] == 2) {
                import_text_cell(at, columns[i], fields[i], utf8, &record);
            } else {
                import_text(at, columns[i], fields[i], &record);
            }
        }
        records->push_back(record);
    }
    return sound;
}
