// The commands that read a data file or fill it from a table: list, check,
// export and import, each what its service finds or makes, written out.
#pragma once

#include <cstddef>
#include <string>

#include "services/exchange.h"

// The command: lists the data file `path`.  Returns the exit status: 0, or
// 2 when the file cannot be read (said on standard error).
int list_command(const char* path);

// The command: writes each problem as "FILE:LINE: message" on standard
// output and "N problems in M lines" on standard error.  Returns the exit
// status: 0 for a sound file (nothing written), 1 when it found problems, 2
// when the file cannot be read.
int check_command(const char* path);

// What `import` is asked: `input` a file or "-" for standard input, into
// the data file `path`; `format` "csv", "tsv", "json" or empty to guess;
// `encoding` "utf8", "latin1" or empty to guess; `as_is` keeps every value
// exactly as held, else values are taken as a person types them;
// `replace` lets an import remove more than half the records a file holds;
// `update` merges the table's blocks into the file's (`update_records`)
// instead of replacing them.
struct import_request {
    const char* input;
    const char* path;
    std::string format;
    std::string encoding;
    bool as_is;
    bool replace;
    bool update;
};

// `format` is the export's form, `separator` the CSV's ',' or ';' (with
// decimal commas), `words` the coded values of a CSV or TSV as words.  An import says how many records
// replaced how many, and refuses one that would remove more than half of a file's records without `replace`.
// Return the exit status: 0 done, 1 `import` refused its input, 2 a file cannot be read or written (all said
// on standard error).
int export_command(const char* path, import_format format, char separator = ',', bool words = false);
int import_command(const import_request& request);
