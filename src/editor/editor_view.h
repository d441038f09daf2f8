// The editor's screen, drawn with ncurses from a session: a status line
// with the file, the count of records and a modified mark; the table of
// records as `list` shows them, a part's row naming its block, the name
// column kept while the others scroll sideways, the cursor's row marked;
// the diagram of the block under the cursor, as large as the window allows,
// the record under the cursor marked on it; a message line; and a one-line
// key help.  Each frame is
// drawn whole and shown with one refresh.
#pragma once

#include <string>
#include <vector>

#include "session/session.h"

// The least window the editor draws in.
inline constexpr int EDITOR_ROWS = 24;
inline constexpr int EDITOR_COLUMNS = 80;

// What the table area shows instead of the table, when it shows a form.
struct form_view {
    std::string title;
    std::vector<std::string> labels;
    std::vector<std::string> values;
    std::vector<std::vector<std::string>>
        choices;       // a coded field's words, which Space steps through; else empty
    int current;       // the field being typed in
    std::size_t caret; // where in the current value the next key goes, in bytes
    bool fresh;        // the next character typed replaces the whole value, shown marked
    std::string error; // the rule a value broke, or empty
    int error_field;   // the field whose value broke it, or -1
    int track;         // the track the current field belongs to, marked on the diagram; or -1
};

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

// Draws `session` (and `form` over the table when it is not null) on the
// whole window, with `prompt` on the message line when it is not empty.
// A window smaller than EDITOR_ROWS x EDITOR_COLUMNS gets a line saying what
// it needs.  `colour` picks colours over reverse video.  This function
// can't fail.
void draw_editor(const edit_session* session, const form_view* form, const std::string& prompt, bool colour);

// Draws the page of every key over the whole window.  This function can't
// fail.
void draw_key_page();
