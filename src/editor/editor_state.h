// What the editor holds beside its session: the window it lays out for,
// and what it is asking, if anything, as a value with its possible
// answers (a line being typed, a question of a few keys, a form over a
// record, the page of every key).  No terminal here and no waiting: a
// front end draws the state (editor_view.h), hands each key to
// `editor_take_key` (editor_input.h) and draws what that leaves.
#pragma once

#include <string>

#include "blocks/block.h"
#include "editor/editor_form.h"
#include "editor/key_codes.h"
#include "editor/line_editing.h"
#include "session/session.h"

// How a front end shows what is asked.
enum class prompt_kind {
    NONE,     // nothing: the table takes the keys
    LINE,     // a line typed after `text` on the message line
    QUESTION, // `text` on the message line, answered by a key of `answers`
    FORM,     // `form` over the table
    KEY_PAGE, // the page of every key, until any key
};

// What an answer is for: the model carries it out by this.
enum class prompt_purpose {
    NONE,
    FIND,           // a line: the name to find
    NEW_BLOCK_NAME, // a line: the new block's name, then its form
    RENAME,         // a line: the new name of the block under the cursor
    COMMAND,        // a line: a command typed after ':'
    PART_SIDE,      // a question: the side of a new part, then its form
    REMOVE,         // a question: remove the record under the cursor?
    QUIT,           // a question: what to do with unsaved changes before quitting
    RECOVERY,       // a question: take or delete the unsaved work of an earlier run
    EDIT_RECORD,    // a form: the record under the cursor
    NEW_BLOCK,      // a form: the values of the new block `name`
    NEW_PART,       // a form: the values of a new part on `side`
    KEY_PAGE,       // the page of every key
};

struct editor_prompt {
    prompt_kind kind = prompt_kind::NONE;
    prompt_purpose purpose = prompt_purpose::NONE;
    std::string text;     // a line's label, or a question
    std::string answers;  // a question's keys
    line_edit line;       // the line typed so far
    form_view form;       // the open form
    block record;         // the record an EDIT_RECORD form was made from, which its changes are told against
    std::string name;     // the new block's name
    int side = -1;        // the new part's side
    std::string recovery; // the recovery file offered
};

struct editor_state {
    edit_session* session; // owned by the front end
    editor_prompt prompt;  // what is asked; kind NONE when nothing is
    int rows;              // the window, as the front end last gave it
    int columns;
};

// A key as the model takes it: its code, and for KEY_CODE_MOUSE the
// mouse's event.
struct key_event {
    int code;
    mouse_event mouse;
};

// What the front end is to do once a key is carried out.
enum class editor_step {
    GOES_ON, // draw the state again and read the next key
    QUITS,   // the user quit: end the run
    STOPS,   // stop until the shell's fg (Ctrl-Z), then go on as before
};
