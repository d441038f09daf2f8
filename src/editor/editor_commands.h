// The editor's command line (the `:` key) and its log: the edit commands
// of `railblocks` typed in the editor, acting on the record under the
// cursor where a name is left out, each made through the same plans and
// undo as the keys' edits; and the `railblocks` command line of every
// edit, which `edit --log FILE` appends to FILE so that a script can make
// the session's edits again.
#pragma once

#include <string>
#include <vector>

#include "editor/editor_session.h"
#include "edits/edits.h"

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

// Splits `line` into words as a shell does: blanks part them, '...' and
// "..." quote.  Returns false, with the reason in `*why`, for a quote
// left open.  This function can't fail, but for memory.
bool command_words(const std::string& line, std::vector<std::string>* words, std::string* why);

enum editor_command_outcome {
    EDITOR_COMMAND_DONE,    // done, said in the session's message
    EDITOR_COMMAND_REFUSED, // not done, the reason in the session's message
    EDITOR_COMMAND_QUIT,    // the editor is to end
};

// Carries out one line typed after ':': set, add, remove, rename and
// delete as the command line has them (NAME left out: the block under the
// cursor, and for set and remove on a part's row, that part), w (save),
// w NAME (a copy of the records to the new file NAME; w! NAME over a file
// there), q (quit, refused with unsaved changes), q! (quit, discarding
// them) and wq or x (save, then quit); a word more is refused.  This function can't fail, but for memory.
editor_command_outcome run_editor_line(editor_session* session, const std::string& line);
