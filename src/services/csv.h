// Comma-separated values as RFC 4180 has them: fields separated by commas,
// records ended by CR LF (a lone LF is taken too), and a field quoted, with
// its quotes doubled, when it holds a comma, a quote or a line end.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Appends `field` to `out` as one CSV field.  This function can't fail, but
// for memory.
void csv_put_field(std::string* out, const std::string& field);

// Appends the text `text` to `out` as one CSV field that a spreadsheet
// keeps as text and never runs: always quoted, and guarded as
// `spreadsheet_guard` guards it.  This function can't fail, but for memory.
void csv_put_text(std::string* out, const std::string& text);

// A text cell as a spreadsheet can hold it without taking it for a formula:
// a text that begins with '=', '+', '-', '@', a tab or a carriage return,
// after any apostrophes, gets one more apostrophe in front.  Reversed
// exactly by `spreadsheet_unguard`, which takes one apostrophe off a text
// that begins with apostrophes and then one of those characters.  These
// functions can't fail, but for memory.
std::string spreadsheet_guard(const std::string& text);
std::string spreadsheet_unguard(const std::string& text);

// Appends the record `fields` to `out`, with CR LF.  This function can't
// fail, but for memory.
void csv_put_record(std::string* out, const std::vector<std::string>& fields);

// Reads the records of a whole CSV text one at a time.  It points into the
// text, which the caller keeps alive.
struct csv_reader {
    const std::string* text;
    std::size_t at; // the next byte to read
    long record;    // the number of the record read last, from 1
};

// Makes `reader` read `text` from its start.  This function can't fail.
void csv_start(csv_reader* reader, const std::string* text);

// Reads the next record into `fields`.  Returns 1 for a record, 0 at the
// end of the text (a last line end holds no record), or -1 when the text is
// no valid CSV there, with `*error` saying why; the reader then stands at
// the next line.
int csv_next_record(csv_reader* reader, std::vector<std::string>* fields, std::string* error);
