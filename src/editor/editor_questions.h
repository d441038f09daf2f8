// What the editor asks on its message line: a line of text, or one key of
// a few; and how a key loop knows that the run is to end.
#pragma once

#include <string>

#include "editor/key_codes.h"
#include "session/session.h"

// How a question, a form or a key's action ended.
enum answer_kind {
    ANSWER_TAKEN,     // done, or answered: go on
    ANSWER_CANCELLED, // left with Esc (for a key: the user quits)
    ANSWER_ENDED,     // the run is to end: a signal, or the terminal gone
};

// True once the run is to end: a signal that ends it was caught, or the
// key read (`key`) failed because the terminal has gone away, which no
// later read can mend.  This function can't fail.
bool run_ends(int key);

// Reads one line on the message line after `label`, edited as a shell
// edits a line, into `*text` (empty at first).  Enter takes it; Esc and
// Ctrl-C cancel.  This function can't fail, but for memory.
answer_kind read_text(const edit_session* session, const std::string& label, std::string* text, bool colour);

// Asks `question`, answered by one of the characters of `keys`.  Returns
// the key, 0 for Esc, or -1 when the run is ending.  This function can't
// fail.
int ask_key(const edit_session* session, const std::string& question, const std::string& keys, bool colour);
