// What the editor learns from its terminal: keys as the editor's own key
// codes (editor/key_codes.h), the mouse, the window's size; and the editor
// stopped and brought back by the shell's job control.
#pragma once

#include "editor/key_codes.h"

// Waits for the next key and returns its code: KEY_CODE_NONE when none can
// be read (the terminal gone, or a signal caught).  This function can't
// fail.
int read_key();

// Stops the editor until the shell's fg, as less and vim do: the terminal
// as it was before the editor, then the screen drawn again as it stood.
// This function can't fail.
void stop_until_fg();

// The mouse key just read (KEY_CODE_MOUSE) in `*event`.  Returns false when
// curses could not tell it.  This function can't fail.
bool read_mouse(mouse_event* event);

// The window's size in rows and columns.  This function can't fail.
void window_size(int* rows, int* columns);
