// One line of text as a shell edits it, for the editor's forms and
// questions: the text, where the next key goes, and whether the first
// character typed replaces the text shown (as a selected value is
// replaced) or goes in at the caret.  No terminal here.
#pragma once

#include <cstddef>
#include <string>

struct line_edit {
    std::string text;
    std::size_t caret; // in bytes, 0 to text.size()
    bool fresh;        // the next character typed replaces the whole text
};

// A line holding `text`, the caret at its end, to be replaced by the first
// character typed when `fresh`.  This function can't fail, but for memory.
line_edit line_of(const std::string& text, bool fresh);

// Carries out `key` (editor/key_codes.h) on `line`: a printable character
// goes in at the caret (replacing a fresh text); Backspace and Delete take
// the character before or under the caret; a key of the line's in the key
// table (editor_keymap.h: Left, Right, Home, End, Ctrl-A, Ctrl-E, Ctrl-U,
// Ctrl-K, Ctrl-W) does what the table says.  Every key but a printable
// one makes the text no longer fresh.  Returns false, the line untouched,
// for a key that is none of these.  This function can't fail, but for
// memory.
bool line_edit_key(line_edit* line, int key);

// The edits the key table gives the keys of a line, each given the key
// that asked for it, the caret within the text.  None can fail, but for
// memory.
void line_caret_sideways(line_edit* line, int key); // Left a character back, Right one on
void line_to_start(line_edit* line, int key);
void line_to_end(line_edit* line, int key);
void line_cut_around(line_edit* line, int key); // Ctrl-U the text before the caret, Ctrl-K from it
void line_cut_word(line_edit* line, int key);   // the word before the caret
