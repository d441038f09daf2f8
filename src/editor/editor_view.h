// The editor's screen, drawn with ncurses from a session: a status line
// with the file, the count of records and a modified mark; the table of
// records as `list` shows them, the cursor's row marked; the diagram of
// the block under the cursor, beside the table on a wide window and below
// it otherwise; a message line; and a one-line key help.  Each frame is
// drawn whole and shown with one refresh.
#pragma once

#include <string>
#include <vector>

#include "editor/editor_session.h"

// The least window the editor draws in.
inline constexpr int EDITOR_ROWS = 24;
inline constexpr int EDITOR_COLUMNS = 80;

// What the table area shows instead of the table, when it shows a form.
struct form_view {
    std::string title;
    std::vector<std::string> labels;
    std::vector<std::string> values;
    int current;       // the field being typed in
    std::string error; // the rule a value broke, or empty
};

// How many table rows the window has room for.  This function can't fail.
int table_rows(int rows, int columns);

// Draws `session` (and `form` over the table when it is not null) on the
// whole window, with `prompt` on the message line when it is not empty.
// A window smaller than EDITOR_ROWS x EDITOR_COLUMNS gets a line saying what
// it needs.  `colour` picks colours over reverse video.  This function
// can't fail.
void draw_editor(const editor_session* session, const form_view* form, const std::string& prompt,
                 bool colour);

// Draws the page of every key over the whole window.  This function can't
// fail.
void draw_key_page();
