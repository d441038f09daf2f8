// The editor's cells on the terminal, through curses: a frame drawn whole
// and shown with one refresh.
#pragma once

#include "editor/screen_cells.h"

// Starts the colours of the selected and status looks where the terminal
// has colours and NO_COLOR is not set; returns whether it did.  Call it
// once the screen is taken.  This function can't fail.
bool start_colours();

// Shows `screen` on the whole window, each run of cells of one look
// written at once; `colour` shows the selected and status looks in
// colours, else in reverse video.  This function can't fail.
void show_cells(const screen_cells& screen, bool colour);
