// The data file: choosing it, opening it, loading the block list from it and
// saving the list back.
//
// The file is text, one line per record in list order, 30 blank-separated
// fields a line, written as
//   "%s %8.2f %s %i %i ... %i\n"   (name, length, unit, then 27 integers)
// with carriage return and line feed at the end of each line on disk.
#pragma once

#include <cstdio>

#include "blocks/block.h"

// The default data file's name as the buffer holds it; the file on disk is
// "RAILDATA.DAT", without the trailing blank.
inline constexpr const char* DEFAULT_FILE_NAME = "RAILDATA.DAT ";

// Clears the screen and asks for the data file's name until it is acceptable:
// a line beginning with an ASCII letter, digit or underscore is taken as
// typed, an empty line selects the default; anything else is refused with a
// message and the pause.  `buffer` holds LINE_SIZE bytes.  Returns `buffer`,
// or null when standard input ended first.
char* ask_file_name(char* buffer);

// Opens the data file `name` (as `ask_file_name` left it) for reading and
// returns the stream, which the caller owns.  Only a file that does not exist
// is created, empty.  A file that exists but cannot be read, or that cannot be
// created, is never touched: the function writes "\n\aError: " with the
// file's name and the system's reason, pauses, and returns null.
std::FILE* open_data_file(const char* name);

// Reads `line` (terminated) as one data file line into `record`, field by
// field in column order, and stops at the first field that does not match.
// Fields it does not reach keep what they held.  A word longer than its field
// is cut to the field, and the rest of the word skipped; integers may be
// octal (leading 0) or hexadecimal (0x), and keep their low 16 bits.  Returns
// the number of fields stored, 0 to 30.  This function can't fail.
int scan_line(const char* line, block* record);

// Reads every line of `stream` into a new block list and returns its first
// record (null for an empty file); the caller owns the list.  Lines are read
// in pieces of at most 127 characters, each piece a record of its own; a
// Ctrl-Z byte ends the file.  When `complete` is not null it is set to 1 when
// the whole file was read, to 0 when memory ran out (the out-of-memory
// message has been written) or a read failed, and the list then holds the
// records read before.
block* load_blocks(std::FILE* stream, int* complete = nullptr);

// Writes one line per record of the list that starts at `first` to `stream`.
// A name or unit that is empty is written as "-", and white space or Ctrl-Z
// inside one as "_", so that every line reads back into the same columns.
// Failures show in the stream's error flag.
void write_blocks(std::FILE* stream, const block* first);

// Closes `stream` (null: nothing to close) and replaces the data file `name`
// with the list that starts at `first`: the list is written to a new file in
// the same folder, flushed to disk, and renamed over the old one, which keeps
// its permission bits; a symbolic link has its target replaced.  Returns 1.
// On any failure the old file is left byte for byte as it was, the new one is
// removed, "\n\aError: " with the file's name and the reason is written, and
// the function returns 0.
int save_blocks(const char* name, std::FILE* stream, const block* first);
