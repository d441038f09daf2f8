#include "editor/editor_keys.h"

#include <curses.h>

#include "blocks/fields.h"
#include "datafile/line_format.h"
#include "editor/editor_view.h"
#include "platform/console.h"
#include "recovery/recovery.h"
#include "text/latin1.h"

namespace {

// What a key loop waits for when it asks something.
enum answer_kind { ANSWER_TAKEN, ANSWER_CANCELLED, ANSWER_ENDED };

constexpr int control(char c)
{
    return c & 0x1F;
}

constexpr int escape_key = 27;

} // namespace

static bool is_backspace(int key)
{
    return key == KEY_BACKSPACE || key == 127 || key == control('H');
}

static bool is_printable(int key)
{
    return key >= 32 && key < 127;
}

// True once the run is to end: a signal that ends it was caught, or the
// key read (`key`) failed because the terminal has gone away, which no
// later read can mend.
static bool run_ends(int key)
{
    return console_caught_ending() != 0 || (key == ERR && console_input_gone());
}

// Reads one line on the message line.
static answer_kind read_text(const editor_session* session, const std::string& label, std::string* text,
                             bool colour)
{
    text->clear();
    for (;;) {
        draw_editor(session, nullptr, label + *text + "_", colour);
        int key = getch();
        if (run_ends(key)) {
            return ANSWER_ENDED;
        }
        if (key == '\n' || key == KEY_ENTER) {
            return ANSWER_TAKEN;
        }
        if (key == escape_key || key == control('C')) {
            return ANSWER_CANCELLED;
        }
        if (is_backspace(key) && !text->empty()) {
            text->pop_back();
        } else if (is_printable(key)) {
            *text += static_cast<char>(key);
        }
    }
}

// Asks a question answered by one of the keys in `keys`; returns the key,
// or 0 for Esc, or -1 when the run is ending.
static int ask_key(const editor_session* session, const std::string& question, const std::string& keys,
                   bool colour)
{
    for (;;) {
        draw_editor(session, nullptr, question, colour);
        int key = getch();
        if (run_ends(key)) {
            return -1;
        }
        if (key == escape_key) {
            return 0;
        }
        if (key > 0 && key < 256 && keys.find(static_cast<char>(key)) != std::string::npos) {
            return key;
        }
    }
}

// ---- the form --------------------------------------------------------------

// The columns a form shows: the length, the unit and the tracks.
static std::vector<int> form_fields()
{
    std::vector<int> fields = {LENGTH_FIELD, UNIT_FIELD};
    for (int field = FIRST_INTEGER_FIELD; field < FIELD_COUNT; ++field) {
        if (side_of_flag_field(field) < 0) {
            fields.push_back(field);
        }
    }
    return fields;
}

static std::string value_text(const block* record, int field)
{
    if (field == LENGTH_FIELD) {
        char text[64];
        return {text, format_length(record->length, text)};
    }
    if (field == UNIT_FIELD) {
        return record->unit;
    }
    return std::to_string(record_integer(record, field));
}

// Runs the form over `record` (values shown; empty for a new record) and
// tries `take` with the fields changed, until it is taken or left.
template <class Take>
static answer_kind run_form(editor_session* session, const std::string& title, const block* record,
                            bool colour, Take take)
{
    std::vector<int> fields = form_fields();
    form_view form{title, {}, {}, 0, ""};
    for (int field : fields) {
        form.labels.emplace_back(field_name(field));
        form.values.push_back(record != nullptr ? value_text(record, field) : "");
    }
    std::vector<std::string> original = form.values;
    bool fresh = true; // the first key typed in a field replaces its value
    for (;;) {
        draw_editor(session, &form, "", colour);
        int key = getch();
        if (run_ends(key)) {
            return ANSWER_ENDED;
        }
        int last = static_cast<int>(fields.size()) - 1;
        auto& value = form.values[static_cast<std::size_t>(form.current)];
        if (key == escape_key) {
            return ANSWER_CANCELLED;
        }
        if (key == '\t' || key == KEY_DOWN) {
            form.current = form.current == last ? 0 : form.current + 1;
            fresh = true;
        } else if (key == KEY_BTAB || key == KEY_UP) {
            form.current = form.current == 0 ? last : form.current - 1;
            fresh = true;
        } else if (is_backspace(key)) {
            if (!value.empty()) {
                value.pop_back();
            }
            fresh = false;
        } else if (is_printable(key)) {
            if (fresh) {
                value.clear();
            }
            value += static_cast<char>(key);
            fresh = false;
        } else if (key == '\n' || key == KEY_ENTER) {
            std::vector<field_value> changed;
            for (std::size_t i = 0; i < fields.size(); ++i) {
                if (form.values[i] != original[i] && !(record == nullptr && form.values[i].empty())) {
                    changed.push_back({field_name(fields[i]), form.values[i]});
                }
            }
            std::string refusal;
            if (take(changed, &refusal)) {
                return ANSWER_TAKEN;
            }
            form.error = refusal; // shown with its rule, and not taken
            for (std::size_t i = 0; i < fields.size(); ++i) {
                if (refusal.rfind(std::string(field_name(fields[i])) + ":", 0) == 0) {
                    form.current = static_cast<int>(i);
                }
            }
        }
    }
}

// Makes the planned edit, or gives its refusal back for the form to show.
static bool take_plan(editor_session* session, const edit_plan& plan, std::string* refusal)
{
    if (!plan.done) {
        *refusal = plan.refusal;
        return false;
    }
    return session_make(session, plan);
}

// ---- the keys ----------------------------------------------------------------

static answer_kind edit_record(editor_session* session, bool colour)
{
    cursor_target at{};
    if (!session_target(session, &at)) {
        return ANSWER_CANCELLED;
    }
    const std::string& name = at.name;
    int side = at.side;
    std::string title =
        side < 0 ? "Block " + shown(name.c_str())
                 : std::string("The ") + side_name(side) + " structure part of " + shown(name.c_str());
    block record = *at.record;
    return run_form(session, title, &record, colour,
                    [&](const std::vector<field_value>& changed, std::string* why) {
                        return changed.empty() || take_plan(session,
                                                            plan_set(session->file.list, name.c_str(), side,
                                                                     changed, &session->index, at.place),
                                                            why);
                    });
}

static answer_kind add_block(editor_session* session, bool colour)
{
    std::string name;
    answer_kind asked = read_text(session, "Name of the new block: ", &name, colour);
    if (asked != ANSWER_TAKEN) {
        return asked;
    }
    return run_form(session, "New block " + shown(name.c_str()), nullptr, colour,
                    [&](const std::vector<field_value>& given, std::string* why) {
                        return take_plan(
                            session, plan_add_block(session->file.list, name.c_str(), given, &session->index),
                            why);
                    });
}

static answer_kind add_part(editor_session* session, bool colour)
{
    cursor_target at{};
    if (!session_target(session, &at)) {
        return ANSWER_CANCELLED;
    }
    const std::string& name = at.name;
    // Only the free sides are offered: a side with its flag set takes no second part.
    std::string offered;
    std::string keys;
    for (int side = 0; side < SIDE_COUNT; ++side) {
        if (side_flag(at.owner, side) == 0) {
            offered += std::string(offered.empty() ? "" : ", ") + "(" + side_name(side)[0] + ")" +
                       (side_name(side) + 1);
            keys += side_name(side)[0];
        }
    }
    if (keys.empty()) {
        session->message = shown_latin1(name.c_str()) + " has a structure part on every side";
        return ANSWER_CANCELLED;
    }
    int key = ask_key(session,
                      "Structure part of " + shown_latin1(name.c_str()) + " on which side: " + offered + "? ",
                      keys, colour);
    if (key <= 0) {
        return key < 0 ? ANSWER_ENDED : ANSWER_CANCELLED;
    }
    int side = key == 'l' ? 0 : key == 'r' ? 1 : key == 't' ? 2 : 3;
    return run_form(
        session, std::string("New ") + side_name(side) + " structure part of " + shown(name.c_str()), nullptr,
        colour, [&](const std::vector<field_value>& given, std::string* why) {
            return take_plan(
                session,
                plan_add_part(session->file.list, name.c_str(), side, given, &session->index, at.place), why);
        });
}

static answer_kind remove_record(editor_session* session, bool colour)
{
    cursor_target at{};
    if (!session_target(session, &at)) {
        return ANSWER_CANCELLED;
    }
    const std::string& name = at.name;
    int side = at.side;
    std::string what =
        side < 0 ? "block " + shown(name.c_str()) + " with its structure parts"
                 : std::string("the ") + side_name(side) + " structure part of " + shown(name.c_str());
    int key = ask_key(session, "Remove " + what + "? (y/n) ", "yn", colour);
    if (key != 'y') {
        return key < 0 ? ANSWER_ENDED : ANSWER_CANCELLED;
    }
    session_make(session, side < 0 ? plan_delete(session->file.list, name.c_str(), &session->index, at.place)
                                   : plan_remove_part(session->file.list, name.c_str(), side, &session->index,
                                                      at.place));
    return ANSWER_TAKEN;
}

static answer_kind rename_block(editor_session* session, bool colour)
{
    cursor_target at{};
    if (!session_target(session, &at)) {
        return ANSWER_CANCELLED;
    }
    const std::string& name = at.name;
    std::string new_name;
    answer_kind asked = read_text(session, "New name for " + shown(name.c_str()) + ": ", &new_name, colour);
    if (asked == ANSWER_TAKEN) {
        session_make(session, plan_rename(session->file.list, name.c_str(), new_name.c_str(), &session->index,
                                          at.place));
    }
    return asked;
}

// Finds the next record whose name holds `text` (with `backwards`, the
// one before), and says when the search went round past an end.
static void find_next(editor_session* session, const std::string& text, bool backwards = false)
{
    long from = session->cursor;
    if (!session_find(session, text, backwards)) {
        session->message = "no name holds '" + shown(text.c_str()) + "'";
    } else if (backwards ? session->cursor >= from : session->cursor <= from) {
        session->message =
            backwards ? "the search went round to the bottom" : "the search went round to the top";
    }
}

static answer_kind find_name(editor_session* session, bool colour)
{
    std::string text;
    answer_kind asked = read_text(session, "/", &text, colour);
    // Enter alone finds the last name again, as in less and vim.
    text = text.empty() ? session->search : text;
    if (asked == ANSWER_TAKEN && !text.empty()) {
        session->search = text;
        find_next(session, text);
    }
    return asked;
}

// Asks what to do with unsaved changes.  Returns true when the editor may end.
static bool may_quit(editor_session* session, bool colour, bool* ended)
{
    if (!session->modified) {
        return true;
    }
    int key = ask_key(session, "There are unsaved changes: (s)ave, (d)iscard, (c)ancel? ", "sdc", colour);
    *ended = key < 0;
    if (key == 's') {
        return session_save(session);
    }
    return key == 'd' || key < 0;
}

// The rows of a page of the table.
static long page_of()
{
    int rows = 0;
    int columns = 0;
    getmaxyx(stdscr, rows, columns);
    return table_rows(rows, columns);
}

static void keep_cursor_shown(editor_session* session)
{
    long page = page_of();
    if (session->cursor < session->top) {
        session->top = session->cursor;
    }
    if (session->cursor >= session->top + page) {
        session->top = session->cursor - page + 1;
    }
}

// The wheel scrolls by three rows, as terminals' own scrollback does; a
// click selects a row and a double click opens its form.
static answer_kind use_mouse(editor_session* session, bool colour)
{
    MEVENT event{};
    if (getmouse(&event) != OK) {
        return ANSWER_TAKEN;
    }
    if ((event.bstate & BUTTON4_PRESSED) != 0 || (event.bstate & BUTTON5_PRESSED) != 0) {
        session_move_to(session, session->cursor + ((event.bstate & BUTTON4_PRESSED) != 0 ? -3 : 3));
        return ANSWER_TAKEN;
    }
    if (event.y < 2 || event.y >= 2 + page_of()) {
        return ANSWER_TAKEN;
    }
    session_move_to(session, session->top + event.y - 2);
    if ((event.bstate & BUTTON1_DOUBLE_CLICKED) != 0) {
        return edit_record(session, colour) == ANSWER_ENDED ? ANSWER_ENDED : ANSWER_TAKEN;
    }
    return ANSWER_TAKEN;
}

// Carries out one key.  Returns ANSWER_TAKEN to go on, ANSWER_CANCELLED when
// the user quits, ANSWER_ENDED when a signal ends the run.
static answer_kind carry_out(editor_session* session, int key, bool colour)
{
    switch (key) {
    case KEY_UP:
    case 'k':
        session_move_to(session, session->cursor - 1);
        break;
    case KEY_DOWN:
    case 'j':
        session_move_to(session, session->cursor + 1);
        break;
    case KEY_PPAGE:
    case control('B'):
        session_move_to(session, session->cursor - page_of());
        break;
    case KEY_NPAGE:
    case control('F'):
    case ' ':
        session_move_to(session, session->cursor + page_of());
        break;
    case control('D'):
        session_move_to(session, session->cursor + std::max(1L, page_of() / 2));
        break;
    case control('U'):
        session_move_to(session, session->cursor - std::max(1L, page_of() / 2));
        break;
    case KEY_HOME:
    case 'g':
        session_move_to(session, 0);
        break;
    case KEY_END:
    case 'G':
        session_move_to(session, session_records(session) - 1);
        break;
    case '\n':
    case KEY_ENTER:
        return edit_record(session, colour) == ANSWER_ENDED ? ANSWER_ENDED : ANSWER_TAKEN;
    case 'a':
        return add_block(session, colour) == ANSWER_ENDED ? ANSWER_ENDED : ANSWER_TAKEN;
    case 'p':
        return add_part(session, colour) == ANSWER_ENDED ? ANSWER_ENDED : ANSWER_TAKEN;
    case 'x':
    case KEY_DC:
        return remove_record(session, colour) == ANSWER_ENDED ? ANSWER_ENDED : ANSWER_TAKEN;
    case 'r':
        return rename_block(session, colour) == ANSWER_ENDED ? ANSWER_ENDED : ANSWER_TAKEN;
    case '/':
        return find_name(session, colour) == ANSWER_ENDED ? ANSWER_ENDED : ANSWER_TAKEN;
    case 'n':
    case 'N':
        if (session->search.empty()) {
            session->message = "nothing to find: / finds a name";
        } else {
            find_next(session, session->search, key == 'N');
        }
        break;
    case 'u':
        session_undo(session);
        break;
    case control('R'):
        session_redo(session);
        break;
    case 's':
        session_save(session);
        break;
    case '?':
        draw_key_page();
        getch();
        break;
    case control('Z'):
        // As in less and vim: the shell's prompt until fg, then the screen again.
        endwin();
        console_suspend();
        clearok(curscr, TRUE);
        refresh();
        break;
    case 'q':
    case control('C'): {
        bool ended = false;
        if (may_quit(session, colour, &ended)) {
            return ended ? ANSWER_ENDED : ANSWER_CANCELLED;
        }
        break;
    }
    case KEY_MOUSE:
        return use_mouse(session, colour);
    default:
        break;
    }
    return ANSWER_TAKEN;
}

bool run_key_loop(editor_session* session, bool colour)
{
    for (;;) {
        keep_cursor_shown(session);
        draw_editor(session, nullptr, "", colour);
        int key = getch();
        if (run_ends(key)) {
            return false;
        }
        if (key == ERR || key == KEY_RESIZE) {
            continue; // a resize is drawn anew above
        }
        session->message.clear();
        answer_kind done = carry_out(session, key, colour);
        if (done == ANSWER_ENDED) {
            return false;
        }
        if (done == ANSWER_CANCELLED) {
            return true;
        }
    }
}

void offer_recovery_keys(editor_session* session, bool colour)
{
    if (!session->recovery_placed) {
        return;
    }
    recovery_found found = find_recoveries(&session->recovery);
    for (const std::string& other : found.other) {
        session->message = "unsaved work of an earlier version of the file is kept in " +
                           shown(other.c_str()) + " (railblocks edit it to see it)";
    }
    if (found.current.empty()) {
        return;
    }
    // Short enough for 80 columns: the file's name would push the answers off the line.
    int key =
        ask_key(session, "An earlier run left blocks it did not save: take them (y) or delete them (n)? ",
                "yn", colour);
    if (key == 'y') {
        (void)session_take_recovery(session, found.current);
    } else if (key == 'n') {
        remove_recovery(found.current.c_str());
    }
}
