#include "editor/editor_view.h"

#include <algorithm>
#include <curses.h>
#include <memory>

#include "diagram/diagram.h"
#include "picture/picture.h"
#include "services/list.h"
#include "text/latin1.h"

// The table's columns, as wide as the widest value each can hold.
static const int column_widths[] = {13, 9, 6, 28, 22};

// By importance, so that a narrow window keeps quit, save and the key page.
static const char* const key_help = "q quit  s save  ? keys  Enter edit  / find  n next  u undo  ^R redo  "
                                    "a add  p part  x delete  r rename  j/k move";

// As many of the keys of `help` (each set apart by two blanks) as fit in
// `width` columns, none cut.
static std::string whole_keys(const std::string& help, int width)
{
    auto room = static_cast<std::size_t>(std::max(width, 0));
    if (help.size() <= room) {
        return help;
    }
    std::size_t cut = help.rfind("  ", room);
    return help.substr(0, cut == std::string::npos ? room : cut);
}

static std::string table_line(const std::vector<std::string>& cells)
{
    std::string line;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (i >= sizeof column_widths / sizeof column_widths[0]) {
            line += cells[i];
            break;
        }
        auto width = static_cast<std::size_t>(column_widths[i]);
        std::size_t characters = utf8_characters(cells[i]);
        std::string pad(width > characters ? width - characters : 0, ' ');
        line += i == 1 ? pad + cells[i] + "  " : cells[i] + pad + "  ";
    }
    return line;
}

// Whether the diagram stands beside the table (a wide window) or below it.
static bool diagram_beside(int columns)
{
    return columns >= EDITOR_COLUMNS + 42;
}

// The diagram pane: 40 x 12 cells, each braille dot 4 x 4 pixels.
static constexpr int pane_columns = 40;
static constexpr int pane_rows = 12;
static constexpr int pane_patch = 4;

int table_rows(int rows, int columns)
{
    // Status, header, message and help lines; the diagram below on a narrow window.
    int taken = 4 + (diagram_beside(columns) ? 0 : pane_rows);
    return std::max(1, rows - taken);
}

static void put_line(int row, int column, const std::string& text, int width)
{
    std::string cut = text.size() > static_cast<std::size_t>(width)
                          ? text.substr(0, static_cast<std::size_t>(width))
                          : text;
    mvaddnstr(row, column, cut.c_str(), width);
}

static void draw_diagram_pane(const editor_session* session, int row, int column)
{
    long cursor = session->cursor;
    if (cursor < 0 || cursor >= session_records(session)) {
        return;
    }
    record_role role = index_role(session->index, cursor);
    const block* owner = role.owner != nullptr ? role.owner : role.record;
    // The same picture the Display choice draws, from the same drawing code.
    auto picture = std::make_unique<video_frame>(); // 64 KiB, drawn anew for every frame of the screen
    const video_frame* frame = picture.get();
    draw_diagram_into(picture.get(), owner);
    // Outside UTF-8 a braille character is no character of the terminal's: its cells are ASCII.
    bool ascii = session->ascii_terminal;
    for (int r = 0; r < pane_rows; ++r) {
        std::string line;
        for (int c = 0; c < pane_columns; ++c) {
            char glyph[3];
            line.append(glyph, cell_glyph(frame_cell_mask(frame, r, c, pane_patch), ascii, glyph));
        }
        mvaddstr(row + r, column, line.c_str());
    }
}

static void draw_table(const editor_session* session, int first_row, int rows, int width, bool colour)
{
    attron(A_BOLD);
    put_line(first_row, 0, table_line(table_header()), width);
    attroff(A_BOLD);
    for (int i = 0; i < rows; ++i) {
        long record = session->top + i;
        if (record >= session_records(session)) {
            break;
        }
        bool here = record == session->cursor;
        attr_t look = here ? (colour ? static_cast<attr_t>(COLOR_PAIR(1)) : A_REVERSE) : A_NORMAL;
        attr_on(look, nullptr);
        std::string line = table_line(table_row(index_role(session->index, record)));
        line.resize(static_cast<std::size_t>(width), ' ');
        put_line(first_row + 1 + i, 0, line, width);
        attr_off(look, nullptr);
    }
}

static void draw_form(const form_view* form, int first_row, int rows, int width, bool colour)
{
    attron(A_BOLD);
    put_line(first_row, 0, form->title, width);
    attroff(A_BOLD);
    int shown = rows;
    int from =
        std::max(0, std::min(form->current - shown / 2, static_cast<int>(form->labels.size()) - shown));
    for (int i = 0; i < shown && from + i < static_cast<int>(form->labels.size()); ++i) {
        int field = from + i;
        std::string label = form->labels[static_cast<std::size_t>(field)];
        label.resize(28, ' ');
        bool here = field == form->current;
        attr_t look = here ? (colour ? static_cast<attr_t>(COLOR_PAIR(1)) : A_REVERSE) : A_NORMAL;
        put_line(first_row + 1 + i, 0, "  " + label, width);
        attr_on(look, nullptr);
        std::string value = form->values[static_cast<std::size_t>(field)] + (here ? "_" : "");
        value.resize(16, ' ');
        put_line(first_row + 1 + i, 30, value, width - 30);
        attr_off(look, nullptr);
    }
}

void draw_editor(const editor_session* session, const form_view* form, const std::string& prompt, bool colour)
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
    attr_t look = colour ? static_cast<attr_t>(COLOR_PAIR(2)) : A_REVERSE;
    attr_on(look, nullptr);
    long records = session_records(session);
    std::string status =
        " " + shown(session->path.c_str()) + "  " + std::to_string(records) +
        (records == 1 ? " record" : " records") + (session->modified ? "  [modified]" : "") +
        (records > 0 ? "  row " + std::to_string(session->cursor + 1) + "/" + std::to_string(records) : "");
    status.resize(static_cast<std::size_t>(columns), ' ');
    put_line(0, 0, status, columns);
    attr_off(look, nullptr);
    int table = table_rows(rows, columns);
    bool beside = diagram_beside(columns);
    int table_width = beside ? columns - pane_columns - 2 : columns;
    if (form != nullptr) {
        draw_form(form, 1, table, table_width, colour);
    } else {
        draw_table(session, 1, table, table_width, colour);
    }
    draw_diagram_pane(session, beside ? 2 : 2 + table, beside ? columns - pane_columns : 0);
    std::string line =
        !prompt.empty() ? prompt : (form != nullptr && !form->error.empty() ? form->error : session->message);
    put_line(rows - 2, 0, line, columns);
    attron(A_DIM);
    put_line(rows - 1, 0,
             whole_keys(form != nullptr ? "Tab/Up/Down field  type a value  Enter take  Esc leave unchanged"
                                        : key_help,
                        columns),
             columns);
    attroff(A_DIM);
    refresh();
}

void draw_key_page()
{
    // Each line within 80 columns, so that no terminal wraps one.
    static const char* const lines[] = {
        "railblocks edit: the keys",
        "",
        "  Up, Down, j, k        move by a record        PgUp, Ctrl-B    a page up",
        "  PgDn, Space, Ctrl-F   a page down             Ctrl-U, Ctrl-D  half a page",
        "  Home, End, g, G       to the first, the last  mouse click     select a row",
        "  /  n  N               find a name (Enter: the last again), next, previous",
        "  Enter                 edit the record under the cursor as a form: Tab,",
        "                          Shift-Tab, Up, Down between fields, Enter takes it,",
        "                          Esc leaves it unchanged",
        "  a                     add a block",
        "  p                     add a structure part on a free side",
        "  x, Delete             remove the record (a block with its parts, or one part)",
        "  r                     rename the block        u, Ctrl-R       undo, redo",
        "  s                     save",
        "  q, Ctrl-C             quit (asks when there are unsaved changes)",
        "  ?                     this page               Ctrl-Z          stop until fg",
        "",
        "Press any key to go back.",
    };
    erase();
    int row = 0;
    for (const char* line : lines) {
        mvaddstr(row++, 0, line);
    }
    refresh();
}
