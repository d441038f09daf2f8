// `railblocks check`: every problem of a data file, one a line.
#pragma once

#include <string>
#include <vector>

#include "services/common.h"

// One problem: the line of the file it is on (from 1) and what it is.
struct file_problem {
    long line;
    std::string message;
};

// Reads the data file `path` as the interactive program does and returns
// every problem it finds, in line order: lines not read in full (which
// field and why), blank lines, NUL bytes, text after the end mark, names the
// menu can never find, units and values the dialogues never give, side
// flags without their structure part, parts whose
// back flag is missing, and second blocks of a name.  `lines` is set to the
// number of lines read.  Returns false when the file cannot be read (said
// on standard error).
bool check_file(const char* path, std::vector<file_problem>* problems, long* lines);

// The same, and the file is handed to the caller still open and loaded in
// `*kept` (release it with `close_command_file`), so that a file read once
// (standard input) serves both.  Returns false, nothing kept, when the
// file cannot be read.
bool check_and_keep(const char* path, std::vector<file_problem>* problems, long* lines, command_file* kept);

// The problems `check_file` would find in the records from `first` once
// saved, each on the line a save writes it on (the first record on line
// 1): the values, the names and how blocks and parts fit together; a save
// writes no blank line, NUL byte or unreadable field.  This function can't
// fail, but for memory.
std::vector<file_problem> check_records(const block* first);
