// The command line: `railblocks COMMAND [ARGUMENTS]`, in the manner of git.
//
//   railblocks list   [FILE]
//   railblocks check  [FILE]
//   railblocks export [--format csv|json] [FILE]
//   railblocks import [--format csv|json] INPUT [FILE]
//   railblocks draw   NAME [FILE] [--svg] [--fine]
//   railblocks help [COMMAND], railblocks COMMAND --help,
//   railblocks --help, railblocks --version
//
// FILE is the data file, RAILDATA.DAT in the current folder when left out.
// Run with no arguments, railblocks is the interactive program, which this
// module has nothing to do with.
#pragma once

// Carries out the command line `argv` (`argc` at least 2) and returns the
// exit status: 0 done; 1 `check` found problems, `import` refused its
// input, or `draw` found no such block; 2 a usage error, or a file that
// cannot be read.  Messages go to standard error as "railblocks: ...".
int run_command(int argc, char** argv);
