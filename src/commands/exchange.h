// `railblocks export` and `railblocks import`: the records of a data file
// as CSV (RFC 4180) or JSON, and back.
//
// Both forms have the 30 columns of the data file, named and ordered as
// `field_name` gives them, one row (or object) per record in file order,
// with the values as the file holds them: the length with two decimals,
// integers in decimal.  In JSON, texts are read and written as Latin-1, so
// that every byte of a name survives the way there and back.
#pragma once

#include <string>

#include "blocks/block.h"

// The records of the list that starts at `first` as CSV: a header row and
// one row per record, CR LF line ends.  This function can't fail, but for
// memory.
std::string export_csv(const block* first);

// The same as one JSON array of objects with the same keys in the same
// order, numbers as numbers.  This function can't fail, but for memory.
std::string export_json(const block* first);

// Reads `text` (CSV when `json` is false) into a new block list, checking
// every row first: a name that is empty, holds white space or is longer
// than 11 characters, a unit longer than 7 characters or holding white
// space, an integer that is not one or does not fit 16 bits, a length that
// is not a finite number; for CSV also a header that does not name the 30
// columns (in any order, each once) and a row of another width.  Each fault
// is written on standard error as "INPUT:ROW: column: message", `input`
// naming the input.  Returns true with `*first` the list, its records from
// `pool` (null for no rows), or false with every record taken given back.
bool import_records(const std::string& text, bool json, const char* input, block_pool* pool, block** first);

// Whether `import` reads `text`, from `input`, as JSON: by `format` when
// it is given ("csv" or "json"), else by the input's extension (.json,
// .csv, in any case), else JSON when its first byte but white space (after
// a byte-order mark) is '['.  This function can't fail.
bool import_is_json(const std::string& format, const char* input, const std::string& text);

// The commands.  `format` is "csv", "json", or for `import` empty to guess; `input` is a file or "-"
// for standard input.  Return the exit status: 0 done, 1 `import` refused
// its input, 2 a file cannot be read or written (all said on standard
// error).
int export_command(const char* path, const std::string& format);
int import_command(const char* input, const char* path, const std::string& format);
