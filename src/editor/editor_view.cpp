#include "editor/editor_view.h"

#include <algorithm>
#include <curses.h>

#include "blocks/fields.h"
#include "blocks/tracks.h"
#include "editor/editor_diagram.h"
#include "editor/editor_form.h"
#include "editor/editor_keymap.h"
#include "picture/picture.h"
#include "services/list.h"
#include "text/convert.h"
#include "text/latin1.h"

// The table's columns, as wide as the widest value each can hold: the
// first names a part's block too ("MAIN ·bottom").
static const int column_widths[] = {19, 9, 6, 28, 22};
static constexpr std::size_t width_count = sizeof column_widths / sizeof column_widths[0];

// How many columns the whole table can take: every column at its widest
// and the blanks between them, the side tracks last as a record with every
// side track shows them.
static int table_full_width()
{
    block every{};
    for (int track = TRACK_CROSS; track < TRACK_COUNT; ++track) {
        set_record_integer(&every, track_exists_field(track), 1);
    }
    record_role role{&every, -1, nullptr, -1, -1, {-1, -1, -1, -1}};
    int width = 0;
    for (int column : column_widths) {
        width += column + 2;
    }
    return width + static_cast<int>(utf8_characters(table_row(role)[width_count]));
}

// One cell padded to its column (the length set to the right), with the
// blanks that part it from the next.
static std::string table_cell(const std::vector<std::string>& cells, std::size_t i)
{
    if (i >= width_count) {
        return cells[i];
    }
    auto width = static_cast<std::size_t>(column_widths[i]);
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

editor_layout layout_of(int rows, int columns)
{
    // Status, header, message and key lines take four rows.
    editor_layout below{};
    below.pane_rows = std::max(8, (rows - 4) / 2);
    below.pane_columns = columns;
    below.table_rows = std::max(1, rows - 4 - below.pane_rows);
    below.table_width = columns;
    below.pane_row = 2 + below.table_rows;
    below.pane_column = 0;
    // Beside the table only with every column of the table whole: the table's columns come first.
    editor_layout beside{};
    int whole = table_full_width();
    beside.table_width = whole;
    beside.pane_columns = columns - whole - 1;
    beside.pane_rows = rows - 3;
    beside.table_rows = std::max(1, rows - 4);
    beside.pane_row = 1;
    beside.pane_column = whole + 1;
    // Whichever draws the diagram larger.
    bool wide = beside.pane_columns >= 40 && pane_scale(beside.pane_rows, beside.pane_columns) >
                                                 pane_scale(below.pane_rows, below.pane_columns);
    return wide ? beside : below;
}

int table_rows(int rows, int columns)
{
    return layout_of(rows, columns).table_rows;
}

// Writes `text` at `row`, `column`, cut to `width` characters.
static void put_line(int row, int column, const std::string& text, int width)
{
    std::string cut = utf8_prefix(text, static_cast<std::size_t>(std::max(width, 0)));
    mvaddstr(row, column, cut.c_str());
}

static attr_t marked_look(bool colour, int pair)
{
    return colour ? static_cast<attr_t>(COLOR_PAIR(pair)) : A_REVERSE;
}

// The diagram of the block under the cursor, the record under it (and in
// a form the track being edited) in bold reverse video.
static void draw_diagram_pane(const edit_session* session, const editor_layout& at, int marked_track)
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
    // Reverse video, which reads on a light background and a dark one alike, with colours or none.
    attr_t mark = A_BOLD | A_REVERSE;
    for (int r = 0; r < pane.rows; ++r) {
        move(at.pane_row + r, at.pane_column);
        for (int c = 0; c < pane.columns; ++c) {
            std::size_t cell = pane_cell(pane, r, c);
            char glyph[4] = {};
            cell_glyph(pane.masks[cell], ascii, glyph);
            attr_t look = pane.marked[cell] ? mark : A_NORMAL;
            attr_on(look, nullptr);
            addstr(glyph);
            attr_off(look, nullptr);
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

static void draw_header(const edit_session* session, int row, int width)
{
    attron(A_BOLD);
    put_line(row, 0, table_line(table_header(), session->first_column), width);
    attroff(A_BOLD);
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

static void draw_table(const edit_session* session, int first_row, int rows, int width, bool colour)
{
    draw_header(session, first_row, width);
    for (int i = 0; i < rows; ++i) {
        long record = session->top + i;
        if (record >= session_records(session)) {
            break;
        }
        bool here = record == session->cursor;
        attr_t look = here ? marked_look(colour, 1) : A_NORMAL;
        record_role role = index_role(session->index, record);
        std::vector<std::string> cells = table_row(role);
        std::size_t dimmed = 0;
        cells[0] = first_cell(session, role, &dimmed);
        std::string line = table_line(cells, session->first_column);
        std::size_t characters = utf8_characters(line);
        line.append(
            characters < static_cast<std::size_t>(width) ? static_cast<std::size_t>(width) - characters : 0,
            ' ');
        attr_on(look, nullptr);
        put_line(first_row + 1 + i, 0, line, width);
        attr_off(look, nullptr);
        if (dimmed > 0) {
            mvchgat(first_row + 1 + i, 0, static_cast<int>(dimmed), look | A_DIM,
                    static_cast<short>(here && colour ? 1 : 0), nullptr);
        }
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
static void draw_field(const form_view* form, int field, int row, int width, bool colour)
{
    auto at = static_cast<std::size_t>(field);
    const std::string& value = form->values[at];
    bool here = field == form->current;
    bool wrong = field == form->error_field;
    std::string label = form->labels[at];
    label.resize(28, ' ');
    put_line(row, 0, (wrong ? "! " : "  ") + label, width);
    if (form_field_absent(form, field)) {
        attron(A_DIM);
        put_line(row, 30, "none", width - 30);
        attroff(A_DIM);
        return;
    }
    if (!here) {
        put_line(row, 30, value, width - 30);
    } else if (form->fresh) {
        // Marked whole: the first character typed replaces it.
        attr_on(marked_look(colour, 1), nullptr);
        put_line(row, 30, value.empty() ? " " : value, width - 30);
        attr_off(marked_look(colour, 1), nullptr);
    } else {
        std::size_t caret = std::min(form->caret, value.size());
        put_line(row, 30, value.substr(0, caret), width - 30);
        attr_on(A_REVERSE, nullptr);
        addstr(caret < value.size() ? value.substr(caret, 1).c_str() : " ");
        attr_off(A_REVERSE, nullptr);
        addstr(caret < value.size() ? value.substr(caret + 1).c_str() : "");
    }
    if (here && !form->choices[at].empty()) {
        attron(A_DIM);
        put_line(row, 48, choices_hint(form->choices[at], static_cast<std::size_t>(width - 48)), width - 48);
        attroff(A_DIM);
    }
}

static void draw_form(const form_view* form, int first_row, int rows, int width, bool colour)
{
    attron(A_BOLD);
    put_line(first_row, 0, form->title, width);
    attroff(A_BOLD);
    int count = static_cast<int>(form->labels.size());
    int shown = std::min(rows, count);
    int from = std::max(0, std::min(form->current - shown / 2, count - shown));
    for (int i = 0; i < shown; ++i) {
        draw_field(form, from + i, first_row + 1 + i, width, colour);
    }
    // More fields than rows: the rows say which way the others are.
    attron(A_DIM);
    if (from > 0) {
        put_line(first_row + 1, width - 8, "  more ^", 8);
    }
    if (from + shown < count) {
        put_line(first_row + shown, width - 8, "  more v", 8);
    }
    attroff(A_DIM);
}

void draw_editor(const edit_session* session, const form_view* form, const std::string& prompt, bool colour)
{
    int rows = 0;
    int columns = 0;
    getmaxyx(stdscr, rows, columns);
    erase();
    if (rows < EDITOR_ROWS || columns < EDITOR_COLUMNS) {
        // Short lines, so that even a narrow window shows them whole.
        put_line(0, 0, "railblocks edit needs", columns);
        put_line(1, 0, "a window of at least 80 x 24;", columns);
        put_line(2, 0, "this one is " + std::to_string(columns) + " x " + std::to_string(rows) + ".",
                 columns);
        refresh();
        return;
    }
    attr_on(marked_look(colour, 2), nullptr);
    long records = session_records(session);
    std::string status =
        " " + shown(session->path.c_str()) + "  " + counted(records, "record") +
        (session->modified ? "  [modified]" : "") +
        (records > 0 ? "  row " + std::to_string(session->cursor + 1) + "/" + std::to_string(records) : "");
    editor_layout at = layout_of(rows, columns);
    // On the status line, where it covers no column's heading.
    std::string sign = form == nullptr ? columns_sign(session, at.table_width) : "";
    status.resize(static_cast<std::size_t>(columns) - sign.size(), ' ');
    put_line(0, 0, status + sign, columns);
    attr_off(marked_look(colour, 2), nullptr);
    if (form != nullptr) {
        draw_form(form, 1, at.table_rows, at.table_width, colour);
    } else {
        draw_table(session, 1, at.table_rows, at.table_width, colour);
    }
    draw_diagram_pane(session, at, form != nullptr ? form->track : -1);
    std::string line =
        !prompt.empty() ? prompt : (form != nullptr && !form->error.empty() ? form->error : session->message);
    put_line(rows - 2, 0, line, columns);
    attron(A_DIM);
    put_line(rows - 1, 0, key_line(form != nullptr ? form_keys() : table_keys(), columns), columns);
    attroff(A_DIM);
    refresh();
}

void draw_key_page()
{
    erase();
    int row = 0;
    for (const std::string& line : key_page_lines()) {
        mvaddstr(row++, 0, line.c_str());
    }
    refresh();
}
