#include "editor/line_editing.h"

#include <algorithm>

#include "editor/key_codes.h"
line_edit line_of(const std::string& text, bool fresh)
{
    return {text, text.size(), fresh};
}

static bool is_backspace(int key)
{
    return key == KEY_CODE_BACKSPACE || key == 127 || key == control_key('H');
}

static bool is_printable(int key)
{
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

// The keys that move the caret or take text; false for any other.
static bool edit_in_place(line_edit* line, int key)
{
    std::string& text = line->text;
    std::size_t& caret = line->caret;
    if (is_backspace(key)) {
        if (caret > 0) {
            text.erase(--caret, 1);
        }
    } else if (key == KEY_CODE_DELETE) {
        if (caret < text.size()) {
            text.erase(caret, 1);
        }
    } else if (key == KEY_CODE_LEFT) {
        caret -= caret > 0 ? 1U : 0U;
    } else if (key == KEY_CODE_RIGHT) {
        caret += caret < text.size() ? 1U : 0U;
    } else if (key == KEY_CODE_HOME || key == control_key('A')) {
        caret = 0;
    } else if (key == KEY_CODE_END || key == control_key('E')) {
        caret = text.size();
    } else if (key == control_key('U')) {
        text.erase(0, caret);
        caret = 0;
    } else if (key == control_key('K')) {
        text.erase(caret);
    } else if (key == control_key('W')) {
        std::size_t start = word_start(text, caret);
        text.erase(start, caret - start);
        caret = start;
    } else {
        return false;
    }
    return true;
}

bool line_edit_key(line_edit* line, int key)
{
    if (is_printable(key)) {
        if (line->fresh) {
            line->text.clear();
            line->caret = 0;
            line->fresh = false;
        }
        line->text.insert(line->caret++, 1, static_cast<char>(key));
        return true;
    }
    line->caret = std::min(line->caret, line->text.size());
    if (!edit_in_place(line, key)) {
        return false;
    }
    line->fresh = false;
    return true;
}
