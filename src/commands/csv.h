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
