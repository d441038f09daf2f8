// `railblocks edit [FILE]`: the full-screen editor, on a terminal.
#pragma once

// Runs the editor on the data file `path` (RAILDATA.DAT when null),
// appending each edit to the log `log` as its command line when it is not
// null (a log that cannot be opened ends the run before it starts).  Needs
// a terminal on standard input and output: without one, says so, points to
// `railblocks set`, and returns 2.  Holds the file's lock from start to end.
// On SIGHUP or SIGTERM (and Ctrl-C from outside) with unsaved changes,
// keeps the records in the user's own state folder (recovery.h), never
// beside or over the data file, and ends as the signal ends the program;
// the next `edit` of the same version of the file offers to take them.  The terminal is restored on every way
// out. Returns the exit status: 0, or 2 when the file cannot be opened.
int editor_command(const char* path, const char* log = nullptr);
