// The words for what a load could not read, said the same by the menu
// program, the commands, the recovery's offer and the editor.
#pragma once

#include <string>

#include "datafile/datafile.h"

// What the load of `report` left unread, in the menu program's words:
// "1 line could not be read as it stands (line 3)", "2 lines could not be
// read as they stand (the first is line 2)", "text after its end mark
// (Ctrl-Z) was not read", or the first and the last joined by ", and ".
// Empty for a load that read everything.  This function can't fail, but
// for memory.
std::string describe_unread(const load_report* report);
