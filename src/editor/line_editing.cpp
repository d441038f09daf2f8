/*
 * Edits a line held as text, a byte caret and a fresh flag. Each key goes first to the key table,
 * whose entry calls back into one of the edits here, and otherwise to typing and deleting. A key
 * that neither takes leaves the fresh flag as it was, so the shown text can still be replaced
 * whole.
 */
#include "editor/line_editing.h"

#include <algorithm>

#include "editor/editor_keymap.h"
#include "editor/key_codes.h"

line_edit line_of(const std::string& text, bool fresh)
{
    return {text, text.size(), fresh};
}

static bool is_backspace(int key)
{
    // Terminals differ in what Backspace sends: a key code, DEL (127) or Ctrl-H (8).
    return key == KEY_CODE_BACKSPACE || key == 127 || key == control_key('H');
}

static bool is_printable(int key)
{
    // ASCII alone, so a typed character is one byte and the caret moves on by one.
    return key >= 32 && key < 127;
}

// The start of the word before `at`: blanks first, then the word's characters.
static std::size_t word_start(const std::string& text, std::size_t at)
{
    while (at > 0 && text[at - 1] == ' ') {
        --at;
    }
    while (at > 0 && text[at - 1] != ' ') {
        --at;
    }
    return at;
}

void line_caret_sideways(line_edit* line, int key)
{
    if (key == KEY_CODE_LEFT) {
        line->caret -= line->caret > 0 ? 1U : 0U;
    } else {
        line->caret += line->caret < line->text.size() ? 1U : 0U;
    }
}

void line_to_start(line_edit* line, int /*key*/)
{
    line->caret = 0;
}

void line_to_end(line_edit* line, int /*key*/)
{
    line->caret = line->text.size();
}

void line_cut_around(line_edit* line, int key)
{
    if (key == control_key('U')) {
        line->text.erase(0, line->caret);
        line->caret = 0;
    } else {
        line->text.erase(line->caret);
    }
}

void line_cut_word(line_edit* line, int /*key*/)
{
    // With "ab cd  " and the caret at 7, the start is 3: "ab " stays, and what followed the caret
    // closes up to it.
    std::size_t start = word_start(line->text, line->caret);
    line->text.erase(start, line->caret - start);
    line->caret = start;
}

// Typing: a character in, or Backspace and Delete taking one out; false
// for any other key.
static bool type_key(line_edit* line, int key)
{
    std::string& text = line->text;
    std::size_t& caret = line->caret;
    if (is_printable(key)) {
        if (line->fresh) {
            text.clear();
            caret = 0;
        }
        text.insert(caret++, 1, static_cast<char>(key));
    } else if (is_backspace(key)) {
        if (caret > 0) {
            text.erase(--caret, 1);
        }
    } else if (key == KEY_CODE_DELETE) {
        if (caret < text.size()) {
            text.erase(caret, 1);
        }
    } else {
        return false;
    }
    return true;
}

bool line_edit_key(line_edit* line, int key)
{
    // The edits count on a caret within the text: erase and insert throw when given a position
    // past the end.
    line->caret = std::min(line->caret, line->text.size());
    const editor_key* named = line_key_of(key);
    if (named != nullptr) {
        named->on_line(line, key);
    } else if (!type_key(line, key)) {
        return false;
    }
    line->fresh = false;
    return true;
}
