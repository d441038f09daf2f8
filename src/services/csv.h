// Comma-separated values as RFC 4180 has them: fields separated by commas,
// records ended by CR LF (a lone LF is taken too), and a field quoted, with
// its quotes doubled, when it holds a comma, a quote or a line end.  The
// separator may be a semicolon instead, as spreadsheets write CSV where
// the comma is the decimal mark.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Appends `field` to `out` as one CSV field, quoted when it holds
// `separator`.  This function can't fail, but for memory.
void csv_put_field(std::string* out, const std::string& field, char separator = ',');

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

// Appends `text` to `out` guarded as `spreadsheet_guard` guards it.  This
// function can't fail, but for memory.
void put_spreadsheet_text(std::string* out, const std::string& text);
std::string spreadsheet_unguard(const std::string& text);

// Appends the record `fields` to `out`, parted by `separator`, with CR LF.
// This function can't fail, but for memory.
void csv_put_record(std::string* out, const std::vector<std::string>& fields, char separator = ',');

// Reads the records of a whole CSV text one at a time.  It points into the
// text, which the caller keeps alive.
struct csv_reader {
    const std::string* text;
    std::size_t at; // the next byte to read
    long record;    // the number of the record read last, from 1
    char separator; // ',' or ';'
};

// Makes `reader` read `text` from its start, its fields parted by
// `separator`.  This function can't fail.
void csv_start(csv_reader* reader, const std::string* text, char separator = ',');

// The separator of the CSV text `text`: ';' when its first line holds a
// semicolon and no comma, as a spreadsheet writes it where the comma is
// the decimal mark; else ','.  This function can't fail.
char csv_separator_of(const std::string& text);

// Reads the next record into `fields`.  Returns 1 for a record, 0 at the
// end of the text (a last line end holds no record), or -1 when the text is
// no valid CSV there, with `*error` saying why; the reader then stands at
// the next line.
int csv_next_record(csv_reader* reader, std::vector<std::string>* fields, std::string* error);
