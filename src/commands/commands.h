// The command line: `railblocks COMMAND [ARGUMENTS]`, in the manner of git.
// The commands, their arguments and their help stand in one table in
// commands.cpp, from which dispatch, `railblocks --help`, `help COMMAND`
// and the lists of the README and the manual page come.
//
// FILE is the data file, RAILDATA.DAT in the current folder when left out;
// every command also takes it as -f FILE / --file FILE, and the commands
// that only read take '-' for standard input.  Run with no arguments, or as
// `railblocks -f FILE` or `railblocks FILE` for an existing FILE, railblocks
// is the interactive program, which this module only recognises.
#pragma once

// True when `word` is the name of a command.  This function can't fail.
bool is_command_name(const char* word);

// The data file when the command line asks for the interactive program on
// it (`-f FILE`, or one argument that is no command and names an existing
// regular file); else null.  Points into `argv`.  This function can't fail.
const char* program_file_argument(int argc, char** argv);

// Carries out the command line `argv` (`argc` at least 2) and returns the
// exit status: 0 done; 1 `check` found problems, `import` refused its
// input, or `draw` found no such block; 2 a usage error, or a file that
// cannot be read.  Messages go to standard error as "railblocks: ...".
int run_command(int argc, char** argv);
