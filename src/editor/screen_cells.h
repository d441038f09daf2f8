// A screen as rows of cells, each one character and how it looks: what
// the editor's view draws into, and what a writer for a terminal,
// a console or a page carries out.  No terminal here.
#pragma once

#include <string>
#include <vector>

// How a cell looks, as flags; a writer picks how to show each.
enum cell_look : unsigned {
    LOOK_PLAIN = 0U,
    LOOK_BOLD = 1U,
    LOOK_DIM = 2U,
    LOOK_REVERSE = 4U,
    LOOK_SELECTED = 8U, // the cursor's row, a value typing replaces: a colour, or reverse video
    LOOK_STATUS = 16U,  // the status line: another colour, or reverse video
};

struct screen_cell {
    std::string glyph; // one character in UTF-8; a blank in a cell never written
    unsigned look;     // cell_look flags
};

struct screen_cells {
    int rows;
    int columns;
    std::vector<screen_cell> cells; // row by row
    std::vector<int> written;       // each row's columns up to the last one written
};

// A screen of `rows` x `columns` blank cells (none for a size below 1).
// This function can't fail, but for memory.
screen_cells blank_cells(int rows, int columns);

// Writes `text` (UTF-8) from `row`, `column` on, a character a cell, at
// most `width` characters and never past the row's end, in `look`.
// Returns the column after the last written.  Off the screen nothing is
// written.  This function can't fail.
int put_text(screen_cells* screen, int row, int column, const std::string& text, int width, unsigned look);

// Sets the look of `count` cells from `row`, `column` on, within the row.
// This function can't fail.
void set_look(screen_cells* screen, int row, int column, int count, unsigned look);

// The cell at `row`, `column`, which must be on the screen.  This function
// can't fail.
const screen_cell& cell_at(const screen_cells& screen, int row, int column);

// The characters of `row` up to its last written cell, for a reader that
// needs no looks (a test, a plain writer).  This function can't fail, but
// for memory.
std::string row_text(const screen_cells& screen, int row);
