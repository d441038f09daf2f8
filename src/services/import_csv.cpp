// The rows of a CSV or TSV table.
#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

#include "services/csv.h"
#include "services/import_fields.h"
#include "text/convert.h"
#include "text/latin1.h"

// How a table's text cells are read.
struct cell_reading {
    bool utf8;  // as UTF-8, else a byte a character
    bool mixed; // guessed so from a table that also holds bytes that are no UTF-8
};

// A text cell as the data file holds it: the guard against formulas taken
// off, and, from UTF-8, each character back to its Latin-1 byte.  Returns
// false after noting a fault.
static bool text_cell(import_rows* rows, long row, int column, const std::string& cell, cell_reading reading,
                      std::string* text)
{
    std::string unguarded = spreadsheet_unguard(cell);
    if (!reading.utf8) {
        *text = unguarded;
        return true;
    }
    text->clear();
    std::size_t stray = first_stray_byte(unguarded);
    if (stray < unguarded.size()) {
        char byte[8];
        std::snprintf(byte, sizeof byte, "0x%02X", static_cast<unsigned char>(unguarded[stray]));
        std::string hint =
            reading.mixed
                ? ", though the table holds UTF-8 elsewhere (--encoding latin1 or utf8 says which it is)"
                : "";
        import_fault(&rows->faults, row, import_column_name(column),
                     "holds the byte " + std::string(byte) + ", which is no UTF-8" + hint);
        return false;
    }
    if (!utf8_to_latin1(unguarded, text)) {
        import_fault(&rows->faults, row, import_column_name(column), "holds a character beyond Latin-1");
        return false;
    }
    return true;
}

// Reads the next line of a tab-separated text into `fields`: no quoting, a
// line feed (after an optional carriage return) ends it.  Returns false at
// the end of the text.
static bool next_tab_line(const std::string& text, std::size_t* at, std::vector<std::string>* fields)
{
    if (*at >= text.size()) {
        return false;
    }
    std::size_t end = text.find('\n', *at);
    end = end == std::string::npos ? text.size() : end;
    std::size_t stop = end > *at && text[end - 1] == '\r' ? end - 1 : end;
    fields->clear();
    std::size_t start = *at;
    for (std::size_t tab = text.find('\t', start); tab < stop; tab = text.find('\t', start)) {
        fields->push_back(text.substr(start, tab - start));
        start = tab + 1;
    }
    fields->push_back(text.substr(start, stop - start));
    *at = end + 1;
    return true;
}

namespace {

// The rows of either kind of table, one record at a time.
struct table_reader {
    bool tabs;
    csv_reader csv;
    std::size_t at;
    long line;
};

} // namespace

// 1 for a record, 0 at the end, -1 for text that is no record (`*error`).
static int next_record(table_reader* reader, const std::string& text, std::vector<std::string>* fields,
                       std::string* error, long* row)
{
    if (!reader->tabs) {
        int got = csv_next_record(&reader->csv, fields, error);
        *row = reader->csv.record;
        return got;
    }
    bool got = next_tab_line(text, &reader->at, fields);
    *row = ++reader->line;
    return got ? 1 : 0;
}

bool read_csv_rows(const std::string& text, bool tab_separated, import_encoding encoding, import_rows* rows)
{
    // A byte-order mark is no part of the header; input with no UTF-8 is
    // read as Latin-1, a byte a character, as older exports wrote it, and
    // input with UTF-8 and stray bytes both is never guessed at.
    bool marked = text.compare(0, 3, "\xEF\xBB\xBF") == 0;
    std::string unmarked = marked ? text.substr(3) : std::string();
    const std::string& body = marked ? unmarked : text; // the text itself is never copied
    // A record a line, mostly: its room taken at once rather than by doubling.
    rows->records.reserve(static_cast<std::size_t>(std::count(body.begin(), body.end(), '\n')));
    bool whole_utf8 = is_utf8(body);
    bool mixed = encoding == import_encoding::GUESSED && !whole_utf8 && holds_utf8_beyond_ascii(body);
    bool utf8 =
        encoding == import_encoding::UTF8 || (encoding == import_encoding::GUESSED && (whole_utf8 || mixed));
    cell_reading reading{utf8, mixed};
    table_reader reader{tab_separated, {}, 0, 0};
    // Where the semicolon parts the fields, the comma is the decimal mark.
    char separator = tab_separated ? ',' : csv_separator_of(body);
    csv_start(&reader.csv, &body, separator);
    std::vector<std::string> fields;
    std::string error;
    long row = 1;
    int got = next_record(&reader, body, &fields, &error, &row);
    if (got == 0) {
        import_fault(&rows->faults, 1, "header", "the input is empty");
        return false;
    }
    if (got < 0) {
        import_fault(&rows->faults, 1, "header", error);
        return false;
    }
    std::vector<int> columns;
    if (!check_header(rows, fields, &columns)) {
        return false;
    }
    std::vector<import_cell> cells;
    while ((got = next_record(&reader, body, &fields, &error, &row)) != 0) {
        if (got < 0) {
            import_fault(&rows->faults, row, "row", error);
            continue;
        }
        if (fields.size() != columns.size()) {
            import_fault(&rows->faults, row, "row",
                         "has " + std::to_string(fields.size()) + " fields where the header has " +
                             std::to_string(columns.size()));
            continue;
        }
        cells.clear();
        bool readable = true;
        for (std::size_t i = 0; i < fields.size(); ++i) {
            int column = columns[i];
            std::string cell = fields[i];
            if (is_text_column(column) && !text_cell(rows, row, column, fields[i], reading, &cell)) {
                readable = false;
            }
            // One decimal comma is the number's point; anything else is refused as typed.
            std::size_t comma = cell.find(',');
            if (separator == ';' && column == LENGTH_FIELD && comma != std::string::npos &&
                cell.find(',', comma + 1) == std::string::npos) {
                cell[comma] = '.';
            }
            cells.push_back({column, std::move(cell)});
        }
        if (readable) {
            take_row(rows, row, cells);
        }
    }
    return true;
}
