// Text conversions shared by the prompts, the data file and the commands:
// white space, the control-character rule, integers and decimals as the
// program reads them, and the word as the word question keeps it.  No
// function here reads or writes anything.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Size of every buffer a line of keyboard or file input is read into: 127
// characters and the terminator.
inline constexpr int LINE_SIZE = 128;

// True for the white space that every reader and the data file skip: the
// blank and codes 9 to 13.  This function can't fail.
inline bool is_white_space(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// `c` upper-cased if it is a to z, by code alone, so that no locale can
// change an answer.  This function can't fail.
char ascii_upper(char c);

// The value of `c` as a digit of base 16 at most: 0 to 9, then a to f in
// either case; 99, beyond every such base, for any other character.  This
// function can't fail.
int digit_value(char c);

// `text` with a to z upper-cased, by code alone.  This function can't fail,
// but for memory.
std::string ascii_upper_text(const std::string& text);

// True when `text` ends with `suffix`, a to z in any case (".json" ends
// "LAYOUT.JSON").  This function can't fail.
bool ends_with_any_case(const std::string& text, const char* suffix);

// `c` as text from a file or the keyboard is shown: '?' for a control
// character (codes 0 to 31 but the tab, 127, and the C1 codes 128 to 159,
// which some terminals obey), else `c` itself.  This
// function can't fail.
char shown_char(char c);

// True when `text` begins with a C1 control character written in UTF-8
// (0xC2 and a byte of 0x80 to 0x9F), which a UTF-8 terminal obeys as it
// obeys the byte alone: the pair is shown as one '?'.  This function can't
// fail.
inline bool starts_utf8_control(const char* text)
{
    auto second = static_cast<unsigned char>(text[1]);
    return static_cast<unsigned char>(text[0]) == 0xC2 && second >= 0x80 && second <= 0x9F;
}

// The character shown for the text at `*p` (which must not be at its end),
// and `*p` moved past what it stood for: a C1 control in UTF-8 (both
// bytes) and every other control as `shown_char` shows it, but the
// characters of `kept` ("\n" for line ends) as they are; every other byte
// itself.  The one rule of every text shown with its controls masked.
// This function can't fail.
inline char next_shown(const char** p, const char* kept = "")
{
    const char* at = *p;
    *p += starts_utf8_control(at) ? 2 : 1;
    for (const char* k = kept; *k != '\0'; ++k) {
        if (*at == *k) {
            return *at;
        }
    }
    return shown_char(starts_utf8_control(at) ? at[1] : *at);
}

// Converts text as the menu and `read_int` read it: leading white space, one
// optional sign, decimal digits up to the first non-digit (none give 0); the
// value wraps as a 32-bit integer and its low 16 bits are the result.  This
// function can't fail.
std::int16_t text_to_int(const char* text);

// Converts the decimal number that starts at `text` (no white space is
// skipped): one optional sign, digits with an optional point, and an exponent
// (e or E, optional sign, digits) when digits follow the e.  Stores the
// nearest single-precision value (ties to even) in `*value`, or 0 when there
// is no number, and sets `*in_range` to 0 when the number overflows single
// precision or lies, not zero, below its smallest normal value (else 1).
// Returns the first character after the number, or `text` when there is
// none.  This function can't fail.
const char* convert_decimal(const char* text, float* value, int* in_range);

// Copies the word at the start of `text` into `dest` (`size` bytes,
// terminated) as the word question keeps it: a to z upper-cased, ended at
// the first blank, the end of the text or after `size` - 1 characters.
// Returns its length (0 for a text that is empty or begins with a blank).
// This function can't fail.
int take_word(const char* text, char* dest, int size);

// The most characters `format_fixed` writes: the largest double in fixed
// notation with its decimals.
inline constexpr int FIXED_TEXT_MAX = 400;

// Writes `value` with `decimals` decimals and a point, as "%.*f" writes it
// in the C locale, whatever the process's locale, into `out` (at least
// FIXED_TEXT_MAX bytes; not terminated) and returns the number of
// characters.  This function can't fail.
std::size_t format_fixed(double value, int decimals, char* out);

// The same as a text.  This function can't fail, but for memory.
std::string fixed_text(double value, int decimals);

// Reads the whole of `text` as a decimal number in the C locale's way (an
// optional sign, digits with an optional point, an optional exponent).
// Returns false, `*value` unspecified, for anything else.  This function
// can't fail.
bool read_double(const std::string& text, double* value);

// Text of the system's (a file name, an argument) as a message shows it:
// each control character (as `shown_char` tells them, a C1 control in
// UTF-8 as one) written as '?', a character of UTF-8 kept whole.  This
// function can't fail, but for memory.
std::string shown(const char* text);

// The same for a text of many lines, its line feeds and carriage returns
// kept.  This function can't fail, but for memory.
std::string shown_lines(const std::string& text);

// `count` and the noun, in the plural but for one: "1 record", "3
// records".  This function can't fail, but for memory.
std::string counted(long count, const char* noun);

// The most bytes of an input a message quotes.
inline constexpr std::size_t QUOTED_INPUT_MAX = 40;

// An input as a message quotes it: in apostrophes, shown as `shown` shows
// it, and cut after QUOTED_INPUT_MAX bytes with "... (cut)" behind, so that
// a huge cell never floods a terminal.  This function can't fail, but for
// memory.
std::string quoted_input(const std::string& text);

// " (did you mean 'WORD'?)" for the word of `words` nearest to `text` by
// edits of one character (in any case), when one is near enough to be
// the one meant; else "".  This function can't fail, but for memory.
std::string did_you_mean(const std::string& text, const std::vector<std::string>& words);
