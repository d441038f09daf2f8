// The editor's command line (the `:` key) and its log: the edit commands
// of `railblocks` typed in the editor, acting on the record under the
// cursor where a name is left out, each made through the same plans and
// undo as the keys' edits; and the `railblocks` command line of every
// edit, which `edit --log FILE` appends to FILE so that a script can make
// the session's edits again.
#pragma once

#include <string>
#include <vector>

#include "edits/edits.h"
#include "session/session.h"

// Splits `line` into words as a shell does: blanks part them, '...' and
// "..." quote.  Returns false, with the reason in `*why`, for a quote
// left open.  This function can't fail, but for memory.
bool command_words(const std::string& line, std::vector<std::string>* words, std::string* why);

enum editor_command_outcome {
    EDITOR_COMMAND_DONE,    // done, said in the session's message
    EDITOR_COMMAND_REFUSED, // not done, the reason in the session's message
    EDITOR_COMMAND_QUIT,    // the editor is to end
};

// Carries out one line typed after ':': the edit verbs (edit_verbs.h:
// set, add, remove, rename and delete) as the command line has them (NAME left out: the block under the
// cursor, and for set and remove on a part's row, that part), w (save),
// w NAME (a copy of the records to the new file NAME; w! NAME over a file
// there), saveas NAME (the same, then NAME is edited; saveas! NAME over a
// file there), q (quit, refused with unsaved changes), q! (quit, discarding
// them) and wq or x (save, then quit); a word more is refused.  This function can't fail, but for memory.
editor_command_outcome run_editor_line(edit_session* session, const std::string& line);
