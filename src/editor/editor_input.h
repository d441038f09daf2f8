// One key to the editor's model: to what is asked, if anything, else to
// the action the key table names; and the window the model lays out for.
// A front end calls these and draws the state they leave.  No terminal
// here.
#pragma once

#include "editor/editor_state.h"

// Carries out `event` on `state`: Ctrl-Z stops the editor whatever is
// asked; a key while something is asked answers it (editor_prompts.h);
// else the session's message goes and the key's action runs, a key of no
// action doing nothing.  The window's size and a key that reads no key
// (KEY_CODE_NONE, KEY_CODE_RESIZE) keep the message.  This function can't
// fail, but for memory.
editor_step editor_take_key(editor_state* state, const key_event& event);

// The window is `rows` x `columns` from now on: the first record shown
// moves so that the cursor's row stays in sight.  This function can't
// fail.
void editor_window(editor_state* state, int rows, int columns);
