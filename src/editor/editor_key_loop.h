// The editor's key loop on the terminal: each frame drawn from the state,
// each key read from curses and handed to the model, until the user quits
// or the run is to end.
#pragma once

#include "editor/editor_state.h"

// Reads keys and carries them out on `state` until the user quits (true)
// or a signal that ends the program is caught, or the terminal goes away
// (false).  Ctrl-Z stops the editor until fg.  `colour` picks colours over
// reverse video.  This function can't fail, but for memory.
bool run_key_loop(editor_state* state, bool colour);
