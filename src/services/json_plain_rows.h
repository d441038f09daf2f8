// The rows of a JSON array read by a plain scan, many times faster than
// the library's parser, for the text an export writes: an array of flat
// objects whose values are strings and numbers, the strings without
// escapes, of printable ASCII and Latin-1 letters.  The scan tells the same events the library's parser
// would (json_row_events.h), so the rows and faults are the same; anything
// else, sound JSON or not, it declines, for the library to read and judge.
#pragma once

#include <string_view>

#include "services/import_fields.h"

// Reads the array `text`, its first element numbered `first_row`, into
// `rows` and returns true; or declines, returns false and leaves `rows` as
// it was.  This function can't fail, but for memory.
bool read_plain_json_rows(std::string_view text, long first_row, import_rows* rows);
