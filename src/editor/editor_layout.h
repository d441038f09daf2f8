// Where the parts of the editor's screen go in a window: the status line,
// the table (or a form over it), the diagram pane below the table or
// beside it, the message line and the key line; and the table's columns.
// No terminal here.
#pragma once

#include <span>

// The least window the editor draws in.
inline constexpr int EDITOR_ROWS = 24;
inline constexpr int EDITOR_COLUMNS = 80;

// Where the parts of the screen go in a window of `rows` x `columns`: the
// table (its header at row 1, the records from row 2) and the diagram pane,
// below the table or, where that draws it larger and the window holds the
// whole table beside it, beside it.
struct editor_layout {
    int table_rows;  // rows of records
    int table_width; // columns
    int pane_row;
    int pane_column;
    int pane_rows;
    int pane_columns;
};

// The layout of a window of `rows` x `columns`.  This function can't fail.
editor_layout layout_of(int rows, int columns);

// How many table rows the window has room for.  This function can't fail.
int table_rows(int rows, int columns);

// The widths of the table's columns before the side tracks, each as wide
// as the widest value it holds: the first names a part's block too
// ("MAIN ·bottom").  This function can't fail.
std::span<const int> table_column_widths();
