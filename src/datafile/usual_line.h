// The fast scanner of the usual line: the shape of the lines railblocks
// writes, read in one pass.
#pragma once

#include <cstddef>

#include "blocks/block.h"

// How many bytes `scan_usual_line` may look at.
inline constexpr std::size_t USUAL_LINE_WINDOW = 192;

// The fewest bytes a usual line takes: 30 words of a byte, the 29 blanks
// between them, and its line feed.
inline constexpr std::size_t USUAL_LINE_SHORTEST = 60;

// The most usual lines that can start within `bytes` bytes: room enough
// for them, found without reading the bytes.  This function can't fail.
constexpr std::size_t usual_lines_within(std::size_t bytes)
{
    return bytes / USUAL_LINE_SHORTEST + 1;
}

// Scans the line at the start of `text` when it has the shape of the lines
// railblocks writes: 30 words separated by runs of blanks, with no blank
// first or last and no control code among them; a name of at most 11 and a
// unit of at most 7 bytes; a length of 1 to 7 digits with at most one
// decimal point among them; 27 integers of one digit, or two without a
// leading zero; at most 127 bytes before the CR LF or LF that ends it.
// Such a line is read exactly as `scan_text` reads it, with no problem; it
// is the usual line of a data file, and is read here in one pass, all its
// bytes looked at side by side.  Fills every field of `*record` but the
// links and returns the bytes the line takes with its line end.  Returns 0
// for any other line (and for every line where the compiler has no 128-bit
// integers), with `*record` partly filled.  USUAL_LINE_WINDOW bytes at
// `text` must be readable; a NUL byte among them ends the line as one of
// another shape, so a caller near the end of its data copies what is left
// into a buffer of zeros.  This function can't fail.
std::size_t scan_usual_line(const char* text, block* record);
