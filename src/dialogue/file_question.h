// The data file question of the interactive program.
#pragma once

#include "datafile/datafile.h"

// Clears the screen and asks for the data file's name until it is acceptable:
// a line beginning with an ASCII letter, digit or underscore is taken as
// typed, an empty line selects the default; anything else, and a line of
// more than 127 characters, is refused with a message and the pause.
// `buffer` holds LINE_SIZE bytes.  Returns `buffer`, or null when standard
// input ended first.
char* ask_file_name(char* buffer);
