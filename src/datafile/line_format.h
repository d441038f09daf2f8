// Writing a record as one line of the data file:
//   "%s %8.2f %s %i %i ... %i\n".
#pragma once

#include <cstddef>

#include "blocks/block.h"

// The longest line `format_record` writes, line feed included.
inline constexpr std::size_t RECORD_TEXT_MAX = 11 + 1 + 64 + 1 + 7 + 27 * 7 + 1;

// Writes `record` as one line, ending with a line feed, into `out` (at least
// RECORD_TEXT_MAX bytes; not terminated) and returns its length.  A name or
// unit that is empty is written as "-", and white space or Ctrl-Z inside one
// as "_", so that the line reads back into the same columns.  This function
// can't fail.
std::size_t format_record(const block* record, char* out);

// Writes `length` as the data file holds it, with two decimals and no
// padding ("%.2f"), into `out` (at least 64 bytes; not terminated) and
// returns the number of characters.  This function can't fail.
std::size_t format_length(float length, char* out);
