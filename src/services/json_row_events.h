// What a reader of a JSON import tells as it walks the text in order:
// the array and each object begun and ended, a key, a value.  From those
// events the rows are built, one row's cells held at a time beside the
// records, so that every reader of the text makes the same rows and says
// the same faults.  For the JSON readers of import only.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "services/import_fields.h"

// Where the reader stands in the document.
struct json_rows {
    import_rows* rows;
    int depth;        // 1 inside the array, 2 inside a row's object
    long row;         // the number of the element read last
    int skipped;      // how deep inside a value that is no cell
    int column;       // the column of the key read last, or -1
    std::size_t keys; // the keys of the row read so far
    std::string key;  // that key as written
    bool row_sound;
    std::vector<import_cell> cells;
    std::vector<bool> seen;
    bool stopped; // the input as a whole is refused
};

// A reader standing before the text, its first element numbered
// `first_row`, building up `rows`.  This function can't fail.
json_rows json_rows_before(import_rows* rows, long first_row);

// The events, each as the library's event parser calls them: false to stop
// the walk, when the input as a whole is refused (a fault noted and
// `stopped` set).  `cell` false for a value that can be no cell's (true,
// false, null).  These functions can't fail, but for memory.
bool json_row_start(json_rows* r, bool object);
bool json_row_key(json_rows* r, std::string_view name);
bool json_row_value(json_rows* r, std::string_view text, bool is_string, bool cell = true);

// A number with a fraction or an exponent, `value` as read and `written`
// its text: the length as the two decimals the file holds, any other
// column as written.  This function can't fail, but for memory.
bool json_row_real(json_rows* r, double value, std::string_view written);
bool json_row_end(json_rows* r, bool object);

// Refuses the input as a whole with fault `what`; returns false, to stop
// the walk.  This function can't fail, but for memory.
bool json_rows_refuse(json_rows* r, const char* what);
