// The editor's screen, drawn into cells from its state: a status line
// with the file, the count of records and a modified mark; the table of
// records as `list` shows them, a part's row naming its block, the name
// column kept while the others scroll sideways, the cursor's row marked;
// the diagram of the block under the cursor, as large as the window allows,
// the record under the cursor marked on it; a message line, which shows
// what is asked; and a one-line key help.  A form stands over the table,
// and the page of every key over the whole window.  No terminal here: a
// writer for the terminal shows the cells, a frame at a time.
#pragma once

#include "editor/editor_state.h"
#include "editor/screen_cells.h"

// The screen of `state` in a window of `state->rows` x `state->columns`.
// A window smaller than EDITOR_ROWS x EDITOR_COLUMNS gets a line saying what
// it needs.  This function can't fail, but for memory.
screen_cells editor_screen(const editor_state* state);
