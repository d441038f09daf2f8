// Prompted keyboard input.
//
// Every reader writes its prompt to standard output exactly as given, flushes
// it, reads one line from standard input and judges it; a refused answer gets
// the reader's message and the prompt again, for as long as it takes.  The
// caller only ever sees a valid answer, with one exception: once standard
// input has ended the readers write nothing more and return at once with the
// fallback each one names, and `input_ended` tells the caller to wind down.
#pragma once

#include <cstdint>
#include <cstdio>

#include "text/convert.h"

// Reads one line of standard input into `buffer` (LINE_SIZE bytes) without its
// line feed, after flushing standard output.  A carriage return just before
// the line feed is dropped; a NUL byte ends the text kept but not the line.
// A line longer than 127 characters keeps its first 127; the rest of that
// line is read and dropped.  A last line without a line feed counts as a
// line.  Returns 1, 2 when the line was cut, or 0 with `buffer` empty when
// no line could be read (end of input, a read error, or standard output can
// no longer be written).
int read_line(char* buffer);

// Reads and drops standard input up to and including the next line feed, or
// to the end of input.  This function can't fail.
void skip_rest_of_line();

// Returns 1 once standard input has ended or failed, standard output can
// no longer be written, or a signal that ends the run was caught
// (`console_catch_endings`), else 0.  This function can't fail.
int input_ended();

// Flushes standard output.  Returns 0 once it can no longer be written
// (the terminal is gone, a closed pipe), after which `input_ended` is 1.
// This function can't fail otherwise.
int flush_output();

// Writes `text` to standard output with the control characters (as
// `shown_char` tells them) shown as '?', so that text from a file or the
// keyboard can never send commands to the terminal.  This function can't
// fail.
void put_shown(const char* text);

// The same on `stream`.  This function can't fail.
void put_shown_on(std::FILE* stream, const char* text);

// Writes `text` and then `suffix` on standard output in apostrophes, shown
// as `put_shown` shows it.  This function can't fail.
void put_quoted(const char* text, const char* suffix = "");

// The pause's text, "\nPlease press the Enter key to continue.." and its
// line feed.
inline constexpr const char* PAUSE_TEXT = "\nPlease press the Enter key to continue..\n";

// What the interactive program says when no memory is left for a record.
inline constexpr const char* OUT_OF_MEMORY_TEXT = "\n\aError: out of memory.\n";

// Asks for a word: upper-cases a to z, ends the word at the first blank, the
// end of the line or after `size` - 1 characters, and copies it into `dest`
// (`size` bytes, terminated).  Only a blank ends a word; a tab is part of it.
// An empty word is refused.  Returns the word's length, or 0 with `dest` empty
// once input has ended.
int read_word(const char* prompt, char* dest, int size);

// Asks for an integer between `low` and `high` inclusive, converted as by
// `text_to_int`.  Returns `low` once input has ended.
std::int16_t read_int(const char* prompt, std::int16_t low, std::int16_t high);

// Asks for a decimal real (sign, digits, optional point and fraction,
// optional exponent; no hexadecimal, infinities or NaN), rounded to the
// nearest single-precision value and accepted when `low` <= x <= `high`.  A
// number beyond single precision, too large or too small, is refused.
// Returns `low` once input has ended.
float read_real(const char* prompt, float low, float high);

// Asks a two-way question: returns 1 when the answer's first character,
// upper-cased, is `yes`, 0 when it is `no` (both upper-case letters).
// Returns 0 once input has ended.
int read_choice(const char* prompt, char yes, char no);

// Asks for a unit and writes "FEET" (answer begins with F or f) or "METER"
// (M or m) into `dest`, which holds 8 bytes.  Writes "FEET" once input has
// ended.
void read_unit(const char* prompt, char* dest);

// Writes the pause "\nPlease press the Enter key to continue.." and a line
// feed, then reads one character and returns it (EOF at end of input).
// Whatever else was typed on that line stays in the input for the next
// reader.  Once input has ended, writes nothing and returns EOF.
int wait_for_enter();
