// The editor's keys, as one table: for each, the key codes, the keys as
// people name them, the word the key line shows, what it does and the
// action that does it.  The key line, the key page (?), `railblocks help
// edit` and, through a test, the README and the manual page all come from
// it, so that no key is written down twice.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "editor/editor_actions.h"
#include "editor/editor_form.h"
#include "editor/line_editing.h"

// What a form's key does to the form, and a line's key to the line typed.
using form_action = form_step (*)(form_view* form, int key);
using line_action = void (*)(line_edit* line, int key);

struct editor_key {
    int codes[4];        // the key codes (editor/key_codes.h) that ask for it; 0 past the last
    const char* keys;    // as the key page names them: "Up, k"
    const char* hint;    // as the key line shows it ("q quit"), or null when it is not on it
    int rank;            // the key line's order, 1 first; 0 for none
    const char* help;    // what it does, in a few words
    key_action action;   // a key of the table's: what it does to the editor; else null
    form_action on_form; // a key of the form's: what it does to the form; else null
    line_action on_line; // a key of the form's that edits any line typed, a value or a question's; else null
};

// The table's keys and the form's.  These functions can't fail.
std::span<const editor_key> table_keys();
std::span<const editor_key> form_keys();

// The key of the table, of the form, or of a line being typed that `code`
// asks for, or null.  These functions can't fail.
const editor_key* key_of(int code);
const editor_key* form_key_of(int code);
const editor_key* line_key_of(int code);

// The key line of `keys` for a window `width` columns wide: their hints
// by rank, as many whole ones as fit.  This function can't fail, but for
// memory.
std::string key_line(std::span<const editor_key> keys, int width);

// The key page: every key of the table and of the forms, each line within
// 80 columns and the page within 24 rows.  This function can't fail, but
// for memory.
std::vector<std::string> key_page_lines();

// Every key, one a line ("  Up, k                  up a record"), the
// table's and then the form's, for `railblocks help edit` and the manual.
// This function can't fail, but for memory.
std::string keys_text();
