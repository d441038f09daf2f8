// The words for what a load could not read and for why a file could not be
// opened or saved, said the same by the menu program, the commands, the
// recovery's offer, the book and the editor.
#pragma once

#include <string>
#include <vector>

#include "datafile/datafile.h"

// What the load of `report` left unread, in the menu program's words:
// "1 line could not be read as it stands (line 3)", "2 lines could not be
// read as they stand (the first is line 2)", "text after its end mark
// (Ctrl-Z) was not read", or the first and the last joined by ", and ".
// Empty for a load that read everything.  This function can't fail, but
// for memory.
std::string describe_unread(const load_report* report);

// Why `failure` happened: "ACTION: REASON", or, where the folder is at
// fault, "ACTION: no new file can be made in the folder 'FOLDER': REASON"
// (the folder shown by the control-character rule).  This function can't
// fail, but for memory.
std::string describe_failure(const file_failure* failure);

// Why the file `path` failed as `failure` says: "X ACTION: REASON" (X
// shown by the control-character rule), as `describe_failure` words it.
// This function can't fail, but for memory.
std::string describe_file_failure(const char* path, const file_failure* failure);

// Why a load of `path` stopped before its end: "X could not be read in
// full: REASON".  This function can't fail, but for memory.
std::string describe_read_in_part(const char* path, const load_report* report);

// How a save of `path` went, `saved` being what the save returned, as the
// sentences to tell one by one: why the file is left as it was; or the old
// contents kept as a backup (another program's, when it changed or removed
// the file while it was open), and the other names (hard links) that keep
// them; none where there is nothing more to say.  This function can't fail,
// but for memory.
std::vector<std::string> describe_save(const char* path, int saved, const save_outcome* outcome);
