// The `railblocks` command lines of an edit and of its undoing, which a
// session's log keeps so that a script can make its edits again.
#pragma once

#include <string>
#include <vector>

#include "edits/edits.h"

// The `railblocks` command lines of an edit and of its undoing, without
// the program and the data file ("set MAIN through_speed=45"), in the
// order they run; either none where no command makes it.
struct edit_lines {
    std::vector<std::string> made;
    std::vector<std::string> undone;
};

// The command lines of an edit and of its undoing, without `railblocks`
// and the data file: "set --part left -- MAIN through_speed=45".  `change`
// is the edit planned: a set's undoing names every field it changed, and a
// delete's adds the block back at its row and then its parts.  The
// undoing's lines are none where no command makes it: records outside
// the rules, which no command takes, or a delete of records that are not
// one block and its parts.  These functions can't fail, but for memory.
edit_lines set_lines(const std::string& name, int side, const std::vector<field_value>& values,
                     const edit& change);
edit_lines add_lines(const std::string& name, int side, const std::vector<field_value>& values);
edit_lines remove_lines(const std::string& name, int side, const block* part);
edit_lines rename_lines(const std::string& name, const std::string& new_name);
edit_lines delete_lines(const std::string& name, const edit& change);

// `word` as a shell reads it back: itself when it holds only letters,
// digits and -_.,/=+:@%, else in apostrophes.  This function can't fail,
// but for memory.
std::string shell_word(const std::string& word);
