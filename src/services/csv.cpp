/*
 * Appends CSV fields and records to a caller's string, and reads a CSV text back one record at a
 * time. `csv_start` sets up a `csv_reader`, whose position then carries over between calls of
 * `csv_next_record` until that returns 0; after -1 the reading can go on. Guarding against
 * formulas is a layer apart from quoting: `csv_put_text` adds both, but the reader undoes only the
 * quoting, so `spreadsheet_unguard` is left to the caller.
 */
#include "services/csv.h"

// A reader of its own, not a library: the format is this small, and the
// Windows build then needs nothing compiled beyond the program itself.

void csv_put_field(std::string* out, const std::string& field, char separator)
{
    // The closing NUL ends the set, since `find_first_of` takes it as a C string.
    const char special[] = {separator, '"', '\r', '\n', '\0'};
    if (field.find_first_of(special) == std::string::npos) {
        *out += field;
        return;
    }
    *out += '"';
    for (char c : field) {
        *out += c;
        if (c == '"') {
            *out += '"';
        }
    }
    *out += '"';
}

static bool starts_formula(char c)
{
    return c == '=' || c == '+' || c == '-' || c == '@' || c == '\t' || c == '\r';
}

// The first byte after the apostrophes that begin `text`.
static std::size_t after_apostrophes(const std::string& text)
{
    std::size_t at = 0;
    while (at < text.size() && text[at] == '\'') {
        ++at;
    }
    return at;
}

// True when a spreadsheet would take `text` for a formula.
static bool wants_guard(const std::string& text)
{
    // Apostrophes are skipped so that a text like '=1, which already looks guarded, gets one more
    // and comes back unchanged. A text of apostrophes alone needs no guard.
    std::size_t at = after_apostrophes(text);
    return at < text.size() && starts_formula(text[at]);
}

void put_spreadsheet_text(std::string* out, const std::string& text)
{
    if (wants_guard(text)) {
        *out += '\'';
    }
    *out += text;
}

std::string spreadsheet_guard(const std::string& text)
{
    std::string guarded;
    put_spreadsheet_text(&guarded, text);
    return guarded;
}

std::string spreadsheet_unguard(const std::string& text)
{
    std::size_t at = after_apostrophes(text);
    // Only one apostrophe goes: ''=1 becomes '=1, while 'abc, which no guard produced, stays as it
    // is.
    return at > 0 && at < text.size() && starts_formula(text[at]) ? text.substr(1) : text;
}

void csv_put_text(std::string* out, const std::string& text)
{
    *out += '"';
    if (wants_guard(text)) {
        *out += '\'';
    }
    // Runs without a quote as they stand, each quote doubled.
    for (std::size_t at = 0; at < text.size();) {
        std::size_t quote = text.find('"', at);
        // `end` lies past the quote, so the run carries the quote itself and the line below adds
        // its double. For a"b the first run is a" with one quote added, the second is b.
        std::size_t end = quote == std::string::npos ? text.size() : quote + 1;
        out->append(text, at, end - at);
        if (quote != std::string::npos) {
            *out += '"';
        }
        at = end;
    }
    *out += '"';
}

void csv_put_record(std::string* out, const std::vector<std::string>& fields, char separator)
{
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) {
            *out += separator;
        }
        csv_put_field(out, fields[i], separator);
    }
    *out += "\r\n";
}

void csv_start(csv_reader* reader, const std::string* text, char separator)
{
    reader->text = text;
    reader->at = 0;
    reader->record = 0;
    reader->separator = separator;
}

char csv_separator_of(const std::string& text)
{
    // Without a line feed `find` gives npos and the whole text is the first line. A first line a;b
    // gives ';', but a;b,c gives ','.
    std::string first = text.substr(0, text.find('\n'));
    return first.find(';') != std::string::npos && first.find(',') == std::string::npos ? ';' : ',';
}

static bool at_line_end(const std::string& text, std::size_t at)
{
    // The end of the text counts as a line end, so a last record needs none. A carriage return
    // without a line feed after it is ordinary field text.
    return at >= text.size() || text[at] == '\n' ||
           (text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n');
}

static std::size_t past_line_end(const std::string& text, std::size_t at)
{
    // Expects a position `at_line_end` accepted: it steps over two bytes for CR LF, one for LF and
    // none at the end of the text.
    if (at < text.size() && text[at] == '\r') {
        ++at;
    }
    return at < text.size() ? at + 1 : at;
}

// Skips to the next line after a fault, so the reader can go on.
static int fault(csv_reader* reader, std::string* error, const char* why)
{
    const std::string& text = *reader->text;
    while (!at_line_end(text, reader->at)) {
        ++reader->at;
    }
    reader->at = past_line_end(text, reader->at);
    *error = why;
    return -1;
}

// Reads a quoted field whose opening quote is at `reader->at`.
static bool read_quoted(csv_reader* reader, std::string* field)
{
    const std::string& text = *reader->text;
    // Line ends are not looked for, so a quoted field may span lines. A doubled quote yields one
    // quote and a single one closes the field. `reader->at` moves only on success.
    for (std::size_t at = reader->at + 1; at < text.size(); ++at) {
        if (text[at] != '"') {
            *field += text[at];
            continue;
        }
        if (at + 1 < text.size() && text[at + 1] == '"') {
            *field += '"';
            ++at;
            continue;
        }
        reader->at = at + 1;
        return true;
    }
    return false;
}

int csv_next_record(csv_reader* reader, std::vector<std::string>* fields, std::string* error)
{
    const std::string& text = *reader->text;
    fields->clear();
    // A final line end leaves the position at the size of the text, so it starts no extra record.
    if (reader->at >= text.size()) {
        return 0;
    }
    // Faulty records are counted too, and a record spanning several lines counts once, so this is
    // no line number.
    ++reader->record;
    for (;;) {
        std::string field;
        if (reader->at < text.size() && text[reader->at] == '"') {
            if (!read_quoted(reader, &field)) {
                // With no closing quote there is no telling where the next record begins, so the
                // rest is given up and the next call returns 0.
                reader->at = text.size();
                *error = "a quoted field is not closed";
                return -1;
            }
            if (!at_line_end(text, reader->at) && text[reader->at] != reader->separator) {
                return fault(reader, error, "text follows a quoted field");
            }
        } else {
            while (!at_line_end(text, reader->at) && text[reader->at] != reader->separator) {
                if (text[reader->at] == '"') {
                    return fault(reader, error, "a quote inside a field that is not quoted");
                }
                field += text[reader->at++];
            }
        }
        // Empty fields are kept: a blank line gives one empty field, and the text a, gives two,
        // the second read with the position already at the end.
        fields->push_back(field);
        if (at_line_end(text, reader->at)) {
            reader->at = past_line_end(text, reader->at);
            return 1;
        }
        ++reader->at; // the separator
    }
}
