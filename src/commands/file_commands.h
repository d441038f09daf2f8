// The commands that read a data file or fill it from a table: list, check,
// export and import, each what its service finds or makes, written out.
#pragma once

#include <string>

// The command: lists the data file `path`.  Returns the exit status: 0, or
// 2 when the file cannot be read (said on standard error).
int list_command(const char* path);

// The command: writes each problem as "FILE:LINE: message" on standard
// output and "N problems in M lines" on standard error.  Returns the exit
// status: 0 for a sound file (nothing written), 1 when it found problems, 2
// when the file cannot be read.
int check_command(const char* path);

// `format` is "csv", "json", or for `import` also "tsv" or
// empty to guess; `input` is a file or "-" for standard input; `encoding`
// is "utf8", "latin1" or empty to guess; `as_is` keeps every value exactly
// as held, else values are taken as a person types them.  Return the exit status: 0 done, 1 `import` refused
// its input, 2 a file cannot be read or written (all said on standard error).
int export_command(const char* path, const std::string& format);
int import_command(const char* input, const char* path, const std::string& format,
                   const std::string& encoding, bool as_is);
