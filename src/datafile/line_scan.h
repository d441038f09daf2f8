// Reading one line of the data file into a record: one record a line, 30
// fields separated by white space, scanned as
//   "%s %f %s %i %i ... %i"         (name, length, unit, then 27 integers),
// with everything that kept the line from being read exactly as it stands
// told in a report.
#pragma once

#include <cstddef>
#include <cstdint>

#include "blocks/block.h"
#include "blocks/fields.h"

// The longest word of a line that is read whole; a longer one is read only
// as far as this, so that a line of any length costs the same memory.
inline constexpr std::size_t WORD_LIMIT = 128;

// Why a line was not read exactly as it stands.
enum line_problem_kind : std::uint8_t {
    PROBLEM_MISSING,      // the line ends before this field
    PROBLEM_NOT_A_NUMBER, // the text there is no number, so the scan stops there
    PROBLEM_NOT_FINITE,   // a length beyond single precision, so the scan stops there
    PROBLEM_CUT,          // a word longer than its field, cut to fit
    PROBLEM_WRAPPED,      // an integer that does not fit 16 bits, kept as its low 16 bits
    PROBLEM_TOO_LONG,     // a number of more than WORD_LIMIT characters, read only in part
    PROBLEM_TEXT_AFTER,   // text after the last field, not read
    PROBLEM_NUL_BYTE,     // a NUL byte, read as white space
};

// One problem: its kind and the field (0 to 29) it is in; PROBLEM_TEXT_AFTER
// and PROBLEM_NUL_BYTE give FIELD_COUNT.
struct line_problem {
    std::uint8_t field;
    line_problem_kind kind;
};

// What reading one line found, in field order.
struct line_report {
    int fields; // fields stored, 0 to 30
    bool blank; // nothing but white space (and NUL bytes): no record
    int count;  // problems in `problems`
    line_problem problems[FIELD_COUNT + 2];
};

// A line's text as the scan reads it: `length` bytes at `text`, with no
// carriage return, line feed, Ctrl-Z or NUL byte among them, except that a
// NUL byte follows a word that was longer than WORD_LIMIT and read only in
// part.  `more` tells that words were left out at the end, `nul` that the
// line held a NUL byte.  The byte at `text[length]` is no digit (a line end
// or a terminator), and the two after it can be read, whatever they hold.
// The text is the caller's.
struct line_text {
    const char* text;
    std::size_t length;
    bool more;
    bool nul;
};

// The words of one line as they are collected, stretch by stretch, from
// the file's buffer, for a line that cannot be scanned where it stands:
// at most FIELD_COUNT + 1 words (enough to see whether anything follows the
// last field), each cut at WORD_LIMIT characters, one blank between them.
// Lives on the caller's stack; holds no resource.
struct line_words {
    int count;               // words begun
    bool in_word;            // the last byte seen belongs to a word
    bool more;               // words beyond the ones kept
    bool nul;                // a NUL byte was seen
    std::size_t word_length; // bytes kept of the word being collected
    std::size_t used;        // bytes of `text` in use
    char text[(FIELD_COUNT + 1) * (WORD_LIMIT + 2) + 3];
};

// Empties `words` for a new line.  This function can't fail.
void line_words_start(line_words* words);

// Adds `length` bytes of a line (no carriage return, line feed or Ctrl-Z)
// to `words`.  White space (the blank and codes 9 to 13) and NUL bytes end
// a word.  This function can't fail.
void line_words_add(line_words* words, const char* text, std::size_t length);

// The collected words as a line's text, pointing into `words`.  This
// function can't fail.
line_text line_words_text(const line_words* words);

// True when `line` holds nothing but white space.  This function can't
// fail.
bool line_is_blank(const line_text* line);

// Scans `line` into `record`, field by field in column order, and stops at
// the first field that does not match; fields it does not reach keep what
// they held.  Words are cut to their field; integers may be octal (leading
// 0) or hexadecimal (0x) and keep their low 16 bits; a length beyond single
// precision does not match.  A line of nothing but white space holds no
// field and no problem but a NUL byte.  Fills `report` when it is not null.
// Returns the number of fields stored, 0 to 30.  This function can't fail.
int scan_text(const line_text* line, block* record, line_report* report);

// The same for the collected `words`.  This function can't fail.
int scan_words(const line_words* words, block* record, line_report* report);

// Scans the terminated text `line` (one line, a line feed at its end or
// not) as `scan_text` does.  This function can't fail.
int scan_line(const char* line, block* record, line_report* report = nullptr);

// True when `report` shows the line read exactly as it stands: a blank line,
// or 30 fields with no problem.  This function can't fail.
bool line_is_faithful(const line_report* report);
