#include "editor/editor_view.h"

#include <algorithm>

#include "blocks/fields.h"
#include "blocks/tracks.h"
#include "editor/editor_diagram.h"
#include "editor/editor_form.h"
#include "editor/editor_keymap.h"
#include "editor/editor_layout.h"
#include "picture/picture.h"
#include "services/list.h"
#include "text/convert.h"
#include "text/latin1.h"

// One cell padded to its column (the length set to the right), with the
// blanks that part it from the next.
static std::string table_cell(const std::vector<std::string>& cells, std::size_t i)
{
    std::span<const int> widths = table_column_widths();
    if (i >= widths.size()) {
        return cells[i];
    }
    auto width = static_cast<std::size_t>(widths[i]);
    std::size_t characters = utf8_characters(cells[i]);
    std::string pad(width > characters ? width - characters : 0, ' ');
    return i == 1 ? pad + cells[i] + "  " : cells[i] + pad + "  ";
}

// The first column, then the columns from `first` on: the name stays
// while the others scroll sideways.
static std::string table_line(const std::vector<std::string>& cells, int first)
{
    std::string line = table_cell(cells, 0);
    for (auto i = static_cast<std::size_t>(std::max(first, 1)); i < cells.size(); ++i) {
        line += table_cell(cells, i);
    }
    return line;
}

// The diagram of the block under the cursor, the record under it (and in
// a form the track being edited) in bold reverse video, which reads on a
// light background and a dark one alike.
static void draw_diagram_pane(screen_cells* screen, const edit_session* session, const editor_layout& at,
                              int marked_track)
{
    long cursor = session->cursor;
    if (cursor < 0 || cursor >= session_records(session)) {
        return;
    }
    record_role role = index_role(session->index, cursor);
    const block* owner = role.owner != nullptr ? role.owner : role.record;
    pane_picture pane = draw_pane(owner, role.record, marked_track, at.pane_rows, at.pane_columns);
    // Outside UTF-8 a braille character is no character of the terminal's: its cells are ASCII.
    bool ascii = session->ascii_terminal;
    for (int r = 0; r < pane.rows; ++r) {
        for (int c = 0; c < pane.columns; ++c) {
            std::size_t cell = pane_cell(pane, r, c);
            char glyph[4] = {};
            cell_glyph(pane.masks[cell], ascii, glyph);
            unsigned look = pane.marked[cell] ? LOOK_BOLD | LOOK_REVERSE : LOOK_PLAIN;
            put_text(screen, at.pane_row + r, at.pane_column + c, glyph, 1, look);
        }
    }
}

// The first cell of a record's row: a block's name, or a part's block and
// side, the block's name to be dimmed (its characters in `*dimmed`).
static std::string first_cell(const edit_session* session, const record_role& role, std::size_t* dimmed)
{
    *dimmed = 0;
    if (role.side < 0 || role.owner == nullptr) {
        return table_row(role)[0];
    }
    std::string name = shown_latin1(role.owner->name);
    *dimmed = utf8_characters(name);
    return name + (session->ascii_terminal ? " /" : " \u00b7") + side_name(role.side);
}

// The sign that columns of a table `width` wide are out of sight, with
// the keys that bring them; empty when none is.
static std::string columns_sign(const edit_session* session, int width)
{
    bool left = session->first_column > 1;
    std::string header = table_line(table_header(), session->first_column);
    if (!left && utf8_characters(header) <= static_cast<std::size_t>(width)) {
        return "";
    }
    return left ? "h/l: more columns " : "l: more columns ";
}

static void draw_table(screen_cells* screen, const edit_session* session, int first_row, int rows, int width)
{
    put_text(screen, first_row, 0, table_line(table_header(), session->first_column), width, LOOK_BOLD);
    for (int i = 0; i < rows; ++i) {
        long record = session->top + i;
        if (record >= session_records(session)) {
            break;
        }
        unsigned look = record == session->cursor ? LOOK_SELECTED : LOOK_PLAIN;
        record_role role = index_role(session->index, record);
        std::vector<std::string> cells = table_row(role);
        std::size_t dimmed = 0;
        cells[0] = first_cell(session, role, &dimmed);
        std::string line = table_line(cells, session->first_column);
        std::size_t characters = utf8_characters(line);
        line.append(
            characters < static_cast<std::size_t>(width) ? static_cast<std::size_t>(width) - characters : 0,
            ' ');
        int row = first_row + 1 + i;
        put_text(screen, row, 0, line, width, look);
        set_look(screen, row, 0, static_cast<int>(dimmed), look | LOOK_DIM);
    }
}

// The words Space steps through, as many whole ones as `room` holds and
// "..." for the rest, never a word cut short.
static std::string choices_hint(const std::vector<std::string>& choices, std::size_t room)
{
    std::string hint = "Space: ";
    for (std::size_t i = 0; i < choices.size(); ++i) {
        std::string next = hint + (i > 0 ? " / " : "") + choices[i];
        bool last = i + 1 == choices.size();
        if (utf8_characters(next) + (last ? 0 : sizeof " / ..." - 1) > room) {
            return hint + (i > 0 ? " / ..." : "...");
        }
        hint = next;
    }
    return hint;
}

// A field's value as the form shows it: the caret where the next key goes,
// and beside the current field, when it is coded, the words Space steps
// through.
static void draw_field(screen_cells* screen, const form_view* form, int field, int row, int width)
{
    auto at = static_cast<std::size_t>(field);
    const std::string& value = form->values[at];
    bool here = field == form->current;
    bool wrong = field == form->error_field;
    std::string label = form->labels[at];
    label.resize(28, ' ');
    put_text(screen, row, 0, (wrong ? "! " : "  ") + label, width, LOOK_PLAIN);
    if (form_field_absent(form, field)) {
        put_text(screen, row, 30, "none", width - 30, LOOK_DIM);
        return;
    }
    if (!here) {
        put_text(screen, row, 30, value, width - 30, LOOK_PLAIN);
    } else if (form->fresh) {
        // Marked whole: the first character typed replaces it.
        put_text(screen, row, 30, value.empty() ? " " : value, width - 30, LOOK_SELECTED);
    } else {
        std::size_t caret = std::min(form->caret, value.size());
        int column = put_text(screen, row, 30, value.substr(0, caret), width - 30, LOOK_PLAIN);
        column = put_text(screen, row, column, caret < value.size() ? value.substr(caret, 1) : " ",
                          screen->columns, LOOK_REVERSE);
        put_text(screen, row, column, caret < value.size() ? value.substr(caret + 1) : "", screen->columns,
                 LOOK_PLAIN);
    }
    if (here && !form->choices[at].empty()) {
        put_text(screen, row, 48, choices_hint(form->choices[at], static_cast<std::size_t>(width - 48)),
                 width - 48, LOOK_DIM);
    }
}

static void draw_form(screen_cells* screen, const form_view* form, int first_row, int rows, int width)
{
    put_text(screen, first_row, 0, form->title, width, LOOK_BOLD);
    int count = static_cast<int>(form->labels.size());
    int shown = std::min(rows, count);
    int from = std::max(0, std::min(form->current - shown / 2, count - shown));
    for (int i = 0; i < shown; ++i) {
        draw_field(screen, form, from + i, first_row + 1 + i, width);
    }
    // More fields than rows: the rows say which way the others are.
    if (from > 0) {
        put_text(screen, first_row + 1, width - 8, "  more ^", 8, LOOK_DIM);
    }
    if (from + shown < count) {
        put_text(screen, first_row + shown, width - 8, "  more v", 8, LOOK_DIM);
    }
}

// What the message line shows: what is asked (a line with its caret, a
// question), else the form's refusal, else the session's message.
static std::string message_line(const editor_state* state)
{
    const editor_prompt& prompt = state->prompt;
    if (prompt.kind == prompt_kind::LINE) {
        std::string typed = prompt.line.text;
        typed.insert(std::min(prompt.line.caret, typed.size()), "_");
        return prompt.text + typed;
    }
    if (prompt.kind == prompt_kind::QUESTION) {
        return prompt.text;
    }
    if (prompt.kind == prompt_kind::FORM && !prompt.form.error.empty()) {
        return prompt.form.error;
    }
    return state->session->message;
}

static screen_cells key_page(int rows, int columns)
{
    screen_cells screen = blank_cells(rows, columns);
    int row = 0;
    for (const std::string& line : key_page_lines()) {
        put_text(&screen, row++, 0, line, columns, LOOK_PLAIN);
    }
    return screen;
}

// Short lines, so that even a narrow window shows them whole.
static screen_cells too_small(int rows, int columns)
{
    screen_cells screen = blank_cells(rows, columns);
    put_text(&screen, 0, 0, "railblocks edit needs", columns, LOOK_PLAIN);
    put_text(&screen, 1, 0, "a window of at least 80 x 24;", columns, LOOK_PLAIN);
    put_text(&screen, 2, 0, "this one is " + std::to_string(columns) + " x " + std::to_string(rows) + ".",
             columns, LOOK_PLAIN);
    return screen;
}

screen_cells editor_screen(const editor_state* state)
{
    int rows = state->rows;
    int columns = state->columns;
    if (rows < EDITOR_ROWS || columns < EDITOR_COLUMNS) {
        return too_small(rows, columns);
    }
    if (state->prompt.kind == prompt_kind::KEY_PAGE) {
        return key_page(rows, columns);
    }
    const edit_session* session = state->session;
    const form_view* form = state->prompt.kind == prompt_kind::FORM ? &state->prompt.form : nullptr;
    screen_cells screen = blank_cells(rows, columns);
    long records = session_records(session);
    std::string status =
        " " + shown(session->path.c_str()) + "  " + counted(records, "record") +
        (session->modified ? "  [modified]" : "") +
        (records > 0 ? "  row " + std::to_string(session->cursor + 1) + "/" + std::to_string(records) : "");
    editor_layout at = layout_of(rows, columns);
    // On the status line, where it covers no column's heading.
    std::string sign = form == nullptr ? columns_sign(session, at.table_width) : "";
    status.resize(static_cast<std::size_t>(columns) - sign.size(), ' ');
    put_text(&screen, 0, 0, status + sign, columns, LOOK_STATUS);
    if (form != nullptr) {
        draw_form(&screen, form, 1, at.table_rows, at.table_width);
    } else {
        draw_table(&screen, session, 1, at.table_rows, at.table_width);
    }
    draw_diagram_pane(&screen, session, at, form != nullptr ? form->track : -1);
    put_text(&screen, rows - 2, 0, message_line(state), columns, LOOK_PLAIN);
    put_text(&screen, rows - 1, 0, key_line(form != nullptr ? form_keys() : table_keys(), columns), columns,
             LOOK_DIM);
    return screen;
}
