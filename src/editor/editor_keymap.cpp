#include "editor/editor_keymap.h"

#include <algorithm>

// By the order people look for them in: moving, finding, editing, then
// the file and the program; one key a line, as the table reads.
// clang-format off
static const editor_key table[] = {
    {{KEY_CODE_UP, 'k'}, "Up, k", "j/k move", 12, "up a record", move_up, nullptr, nullptr},
    {{KEY_CODE_DOWN, 'j'}, "Down, j", nullptr, 0, "down a record", move_down, nullptr, nullptr},
    {{KEY_CODE_PAGE_UP, control_key('B')}, "PgUp, Ctrl-B", nullptr, 0, "a page up", page_up, nullptr, nullptr},
    {{KEY_CODE_PAGE_DOWN, ' ', control_key('F')}, "PgDn, Space, Ctrl-F", nullptr, 0, "a page down", page_down, nullptr, nullptr},
    {{control_key('U')}, "Ctrl-U", nullptr, 0, "half a page up", half_page_up, nullptr, nullptr},
    {{control_key('D')}, "Ctrl-D", nullptr, 0, "half a page down", half_page_down, nullptr, nullptr},
    {{KEY_CODE_HOME, 'g'}, "Home, g", nullptr, 0, "to the first", to_first, nullptr, nullptr},
    {{KEY_CODE_END, 'G'}, "End, G", nullptr, 0, "to the last", to_last, nullptr, nullptr},
    {{KEY_CODE_LEFT, 'h'}, "Left, h", nullptr, 0, "columns left", columns_left, nullptr, nullptr},
    {{KEY_CODE_RIGHT, 'l'}, "Right, l", nullptr, 0, "columns right", columns_right, nullptr, nullptr},
    {{KEY_CODE_MOUSE}, "click, wheel", nullptr, 0, "select, scroll", use_mouse, nullptr, nullptr},
    {{'/'}, "/", "/ find", 5, "find a name", find_name, nullptr, nullptr},
    {{'n', 'N'}, "n, N", "n next", 6, "next, previous", find_again, nullptr, nullptr},
    {{'\n', KEY_CODE_ENTER}, "Enter, double click", "Enter edit", 4, "edit in a form", edit_record, nullptr, nullptr},
    {{'a'}, "a", "a add", 9, "add a block", add_block, nullptr, nullptr},
    {{'p'}, "p", "p part", 10, "add a part", add_part, nullptr, nullptr},
    {{'x', KEY_CODE_DELETE}, "x, Delete", "x delete", 11, "remove the record", remove_record, nullptr, nullptr},
    {{'r'}, "r", "r rename", 13, "rename the block", rename_block, nullptr, nullptr},
    {{'u'}, "u", "u undo", 7, "undo", undo_edit, nullptr, nullptr},
    {{control_key('R')}, "Ctrl-R", "^R redo", 8, "redo", redo_edit, nullptr, nullptr},
    {{':'}, ":", ": command", 14, "a command line", command_line, nullptr, nullptr},
    {{'s'}, "s", "s save", 2, "save", save_file, nullptr, nullptr},
    {{'q', control_key('C')}, "q, Ctrl-C", "q quit", 1, "quit", quit_editor, nullptr, nullptr},
    {{'?'}, "?", "? keys", 3, "every key", show_key_page, nullptr, nullptr},
    {{control_key('Z')}, "Ctrl-Z", nullptr, 0, "stop until fg", suspend_editor, nullptr, nullptr},
};
// clang-format on

// The form's: what a key does to the form, and for the keys that edit a
// value, what they do to any line typed.
// clang-format off
static const editor_key form[] = {
    {{'\t', KEY_CODE_DOWN}, "Tab, Down", "Tab/Down next", 1, "the next field", nullptr, form_next_field, nullptr},
    {{KEY_CODE_BACK_TAB, KEY_CODE_UP}, "Shift-Tab, Up", "Up back", 2, "the field before", nullptr, form_previous_field, nullptr},
    {{' '}, "Space", "Space choose", 3, "next word (coded)", nullptr, form_word_or_type, nullptr},
    {{KEY_CODE_LEFT, KEY_CODE_RIGHT}, "Left, Right", nullptr, 0, "word, or the caret", nullptr, form_word_or_type, line_caret_sideways},
    {{KEY_CODE_HOME, control_key('A')}, "Home, Ctrl-A", nullptr, 0, "to the start", nullptr, form_edit_value, line_to_start},
    {{KEY_CODE_END, control_key('E')}, "End, Ctrl-E", nullptr, 0, "to the end", nullptr, form_edit_value, line_to_end},
    {{control_key('U'), control_key('K')}, "Ctrl-U, Ctrl-K", nullptr, 0, "cut before, after", nullptr, form_edit_value, line_cut_around},
    {{control_key('W')}, "Ctrl-W", nullptr, 0, "cut a word", nullptr, form_edit_value, line_cut_word},
    {{'\n', KEY_CODE_ENTER}, "Enter", "Enter take", 4, "take the form", nullptr, form_take, nullptr},
    {{ESCAPE_KEY}, "Esc", "Esc leave unchanged", 5, "leave unchanged", nullptr, form_leave, nullptr},
};
// clang-format on

// The key of `keys` that `code` asks for and that `wanted` says it has an
// action of the kind, or null.
template <class Wanted>
static const editor_key* find_key(std::span<const editor_key> keys, int code, Wanted wanted)
{
    for (const editor_key& key : keys) {
        if (code != 0 && wanted(key) &&
            std::find(std::begin(key.codes), std::end(key.codes), code) != std::end(key.codes)) {
            return &key;
        }
    }
    return nullptr;
}

// The span looks at a static array, so it and pointers to its entries stay good until the program
// ends.
std::span<const editor_key> table_keys()
{
    return table;
}

std::span<const editor_key> form_keys()
{
    return form;
}

const editor_key* key_of(int code)
{
    return find_key(table, code, [](const editor_key& key) { return key.action != nullptr; });
}

const editor_key* form_key_of(int code)
{
    return find_key(form, code, [](const editor_key& key) { return key.on_form != nullptr; });
}

const editor_key* line_key_of(int code)
{
    return find_key(form, code, [](const editor_key& key) { return key.on_line != nullptr; });
}

// Entries without a hint are passed over, and the rest join in order of rank until one doesn't
// fit. With "q quit" (6) and "  s save" (8) a width of 14 shows both, and 13 only the first.
std::string key_line(std::span<const editor_key> keys, int width)
{
    std::vector<const editor_key*> ranked;
    for (const editor_key& key : keys) {
        if (key.hint != nullptr) {
            ranked.push_back(&key);
        }
    }
    // Pointers are sorted, as the tables are constant. Ranks should differ within a table:
    // std::sort keeps no fixed order between equal ones.
    std::sort(ranked.begin(), ranked.end(),
              [](const editor_key* a, const editor_key* b) { return a->rank < b->rank; });
    std::string line;
    for (const editor_key* key : ranked) {
        std::string more = (line.empty() ? "" : "  ") + std::string(key->hint);
        // A negative width counts as 0; cast as it is, it would become a huge number and let every
        // hint in.
        if (line.size() + more.size() > static_cast<std::size_t>(std::max(width, 0))) {
            break; // whole keys only: the more important ones stay
        }
        line += more;
    }
    return line;
}

// One key as a page or a help text lists it, `keys` in a column of `width`.
static std::string key_entry(const editor_key& key, std::size_t width)
{
    std::string keys = key.keys;
    // At least one blank always parts the keys from their help, even when the keys are longer than
    // the column. "Enter, double click" has 19 characters and so just fits a column of 20.
    keys.resize(std::max(width, keys.size() + 1), ' ');
    return keys + key.help;
}

// `keys` down the left half, then down the right, 40 columns each.
static void add_in_two_columns(std::span<const editor_key> keys, std::vector<std::string>* lines)
{
    // Half is rounded up, so an odd key out stands on the left: 25 keys make 13 rows, the last
    // without a right half.
    std::size_t half = (keys.size() + 1) / 2;
    for (std::size_t i = 0; i < half; ++i) {
        std::string left = key_entry(keys[i], 20);
        // This pads short entries but also cuts long ones. With 20 columns for the keys, a help
        // text over 20 characters would lose its end on the left side.
        left.resize(40, ' ');
        lines->push_back(i + half < keys.size() ? left + key_entry(keys[i + half], 20) : left);
    }
}

std::vector<std::string> key_page_lines()
{
    // Two columns of 40, so that every key shows on an 80 x 24 window.
    std::vector<std::string> lines = {"railblocks edit: the keys", ""};
    // Two heading lines, 13 rows of keys, the form's heading, 5 rows of its keys and the closing
    // line make 22, so two more rows fit on a window of 24.
    add_in_two_columns(table_keys(), &lines);
    lines.emplace_back("In a form:");
    add_in_two_columns(form_keys(), &lines);
    lines.emplace_back("Press any key to go back.");
    return lines;
}

// One key a line with a wider column of 24 for the keys, since this text isn't bound to the page's
// two halves.
std::string keys_text()
{
    std::string text;
    for (const editor_key& key : table) {
        text += "  " + key_entry(key, 24) + "\n";
    }
    text += "In a form:\n";
    for (const editor_key& key : form) {
        text += "  " + key_entry(key, 24) + "\n";
    }
    return text;
}
