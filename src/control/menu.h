// Program control: the main menu and one whole run of the program.
#pragma once

#include <cstdint>

// Clears the screen, shows the main menu, reads one line and returns it
// converted as `text_to_int` does; the caller judges the number.  Returns 0
// when input has ended.  This function can't fail.
std::int16_t main_menu();

// One run: asks for the data file and loads it, then carries out menu
// choices until "Exit Program", offers to save, releases the list and
// returns the exit status: 0 after the save question (saved or not), 1 when
// standard input ended at any other question (nothing is saved and the data
// file is left untouched).
int run_program();

// The same run on the data file at `path`, without the file question: any
// path is taken as it is.  A file that cannot be opened is reported on
// standard error as "railblocks: ..." and the run ends with status 2.
int run_program_on(const char* path);
