#include "editor/editor_actions.h"

#include <algorithm>

#include "blocks/fields.h"
#include "editor/editor_commands.h"
#include "editor/editor_form.h"
#include "editor/editor_view.h"
#include "editor/terminal_io.h"
#include "platform/console.h"
#include "services/list.h"
#include "session/row_edits.h"
#include "text/convert.h"
#include "text/latin1.h"

long page_rows()
{
    int rows = 0;
    int columns = 0;
    window_size(&rows, &columns);
    return table_rows(rows, columns);
}

static answer_kind move_by(edit_session* session, long rows)
{
    session_move_to(session, session->cursor + rows);
    return ANSWER_TAKEN;
}

answer_kind move_up(edit_session* session, int /*key*/, bool /*colour*/)
{
    return move_by(session, -1);
}

answer_kind move_down(edit_session* session, int /*key*/, bool /*colour*/)
{
    return move_by(session, 1);
}

answer_kind page_up(edit_session* session, int /*key*/, bool /*colour*/)
{
    return move_by(session, -page_rows());
}

answer_kind page_down(edit_session* session, int /*key*/, bool /*colour*/)
{
    return move_by(session, page_rows());
}

answer_kind half_page_up(edit_session* session, int /*key*/, bool /*colour*/)
{
    return move_by(session, -std::max(1L, page_rows() / 2));
}

answer_kind half_page_down(edit_session* session, int /*key*/, bool /*colour*/)
{
    return move_by(session, std::max(1L, page_rows() / 2));
}

answer_kind to_first(edit_session* session, int /*key*/, bool /*colour*/)
{
    session_move_to(session, 0);
    return ANSWER_TAKEN;
}

answer_kind to_last(edit_session* session, int /*key*/, bool /*colour*/)
{
    session_move_to(session, session_records(session) - 1);
    return ANSWER_TAKEN;
}

answer_kind columns_left(edit_session* session, int /*key*/, bool /*colour*/)
{
    session->first_column = std::max(1, session->first_column - 1);
    return ANSWER_TAKEN;
}

answer_kind columns_right(edit_session* session, int /*key*/, bool /*colour*/)
{
    auto last = static_cast<int>(table_header().size()) - 1;
    session->first_column = std::min(last, session->first_column + 1);
    return ANSWER_TAKEN;
}

// Finds the next record whose name holds `text` (with `backwards`, the
// one before), and says when the search went round past an end.
static void find_next(edit_session* session, const std::string& text, bool backwards)
{
    long from = session->cursor;
    if (!session_find(session, text, backwards)) {
        session->message = "no name holds '" + shown(text.c_str()) + "'";
    } else if (backwards ? session->cursor >= from : session->cursor <= from) {
        session->message =
            backwards ? "the search went round to the bottom" : "the search went round to the top";
    }
}

answer_kind find_name(edit_session* session, int /*key*/, bool colour)
{
    std::string text;
    answer_kind asked = read_text(session, "/", &text, colour);
    // Enter alone finds the last name again, as in less and vim.
    text = text.empty() ? session->search : text;
    if (asked == ANSWER_TAKEN && !text.empty()) {
        session->search = text;
        find_next(session, text, false);
    }
    return asked == ANSWER_ENDED ? ANSWER_ENDED : ANSWER_TAKEN;
}

answer_kind find_again(edit_session* session, int key, bool /*colour*/)
{
    if (session->search.empty()) {
        session->message = "nothing to find: / finds a name";
    } else {
        find_next(session, session->search, key == 'N');
    }
    return ANSWER_TAKEN;
}

// A form's answer as a key's: only the end of the run is passed on.
static answer_kind went_on(answer_kind answer)
{
    return answer == ANSWER_ENDED ? ANSWER_ENDED : ANSWER_TAKEN;
}

answer_kind edit_record(edit_session* session, int /*key*/, bool colour)
{
    cursor_target at{};
    if (!session_target(session, &at)) {
        return ANSWER_TAKEN;
    }
    const std::string& name = at.name;
    int side = at.side;
    std::string title =
        side < 0 ? "Block " + shown_latin1(name.c_str())
                 : std::string("The ") + side_name(side) + " structure part of " + shown_latin1(name.c_str());
    block record = *at.record;
    return went_on(run_form(session, form_of(&record, title), &record, colour,
                            [&](const std::vector<field_value>& changed, std::string* why) {
                                return set_at(session, session->cursor, changed, why);
                            }));
}

answer_kind add_block(edit_session* session, int /*key*/, bool colour)
{
    std::string name;
    answer_kind asked = read_text(session, "Name of the new block: ", &name, colour);
    if (asked != ANSWER_TAKEN) {
        return went_on(asked);
    }
    // Refused at once, before anything is typed into the form for it.
    std::string refusal = new_name_refusal(session->file.list, name.c_str(), &session->index);
    if (!refusal.empty()) {
        session->message = refusal;
        return ANSWER_TAKEN;
    }
    return went_on(run_form(session, form_of(nullptr, "New block " + shown_latin1(name.c_str())), nullptr,
                            colour, [&](const std::vector<field_value>& given, std::string* why) {
                                return add_block_of(session, name, given, why);
                            }));
}

answer_kind add_part(edit_session* session, int /*key*/, bool colour)
{
    cursor_target at{};
    if (!session_target(session, &at)) {
        return ANSWER_TAKEN;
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
        return ANSWER_TAKEN;
    }
    int key = ask_key(session,
                      "Structure part of " + shown_latin1(name.c_str()) + " on which side: " + offered + "? ",
                      keys, colour);
    if (key <= 0) {
        return key < 0 ? ANSWER_ENDED : ANSWER_TAKEN;
    }
    int side = 0;
    while (side < SIDE_COUNT - 1 && side_name(side)[0] != key) {
        ++side;
    }
    return went_on(run_form(session,
                            form_of(nullptr, std::string("New ") + side_name(side) + " structure part of " +
                                                 shown_latin1(name.c_str())),
                            nullptr, colour, [&](const std::vector<field_value>& given, std::string* why) {
                                return add_part_at(session, session->cursor, side, given, why);
                            }));
}

answer_kind remove_record(edit_session* session, int /*key*/, bool colour)
{
    cursor_target at{};
    if (!session_target(session, &at)) {
        return ANSWER_TAKEN;
    }
    const std::string& name = at.name;
    int side = at.side;
    std::string what =
        side < 0 ? "block " + shown_latin1(name.c_str()) + " with its structure parts"
                 : std::string("the ") + side_name(side) + " structure part of " + shown_latin1(name.c_str());
    int key = ask_key(session, "Remove " + what + "? (y/n) ", "yn", colour);
    if (key != 'y') {
        return key < 0 ? ANSWER_ENDED : ANSWER_TAKEN;
    }
    std::string refusal;
    if (!remove_at(session, session->cursor, &refusal)) {
        session->message = refusal;
    }
    return ANSWER_TAKEN;
}

answer_kind rename_block(edit_session* session, int /*key*/, bool colour)
{
    cursor_target at{};
    if (!session_target(session, &at)) {
        return ANSWER_TAKEN;
    }
    const std::string& name = at.name;
    std::string new_name;
    answer_kind asked =
        read_text(session, "New name for " + shown_latin1(name.c_str()) + ": ", &new_name, colour);
    std::string refusal;
    if (asked == ANSWER_TAKEN && !rename_at(session, session->cursor, new_name, &refusal)) {
        session->message = refusal;
    }
    return went_on(asked);
}

answer_kind undo_edit(edit_session* session, int /*key*/, bool /*colour*/)
{
    session_undo(session);
    return ANSWER_TAKEN;
}

answer_kind redo_edit(edit_session* session, int /*key*/, bool /*colour*/)
{
    session_redo(session);
    return ANSWER_TAKEN;
}

answer_kind command_line(edit_session* session, int /*key*/, bool colour)
{
    std::string text;
    answer_kind asked = read_text(session, ":", &text, colour);
    if (asked != ANSWER_TAKEN) {
        return went_on(asked);
    }
    editor_command_outcome outcome = run_editor_line(session, text);
    if (outcome == EDITOR_COMMAND_QUIT) {
        return ANSWER_CANCELLED;
    }
    return ANSWER_TAKEN;
}

answer_kind save_file(edit_session* session, int /*key*/, bool /*colour*/)
{
    session_save(session);
    return ANSWER_TAKEN;
}

answer_kind quit_editor(edit_session* session, int /*key*/, bool colour)
{
    if (!session->modified) {
        return ANSWER_CANCELLED;
    }
    int key = ask_key(session, "There are unsaved changes: (s)ave, (d)iscard, (c)ancel? ", "sdc", colour);
    if (key < 0) {
        return ANSWER_ENDED;
    }
    if (key == 'd' || (key == 's' && session_save(session))) {
        return ANSWER_CANCELLED;
    }
    return ANSWER_TAKEN;
}

answer_kind show_key_page(edit_session* /*session*/, int /*key*/, bool /*colour*/)
{
    draw_key_page();
    int key = next_key();
    return run_ends(key) ? ANSWER_ENDED : ANSWER_TAKEN;
}

answer_kind suspend_editor(edit_session* /*session*/, int /*key*/, bool /*colour*/)
{
    stop_until_fg();
    return ANSWER_TAKEN;
}

// The wheel scrolls by three rows, as terminals' own scrollback does; a
// click selects a row and a double click opens its form.
answer_kind use_mouse(edit_session* session, int key, bool colour)
{
    mouse_event event{};
    if (!read_mouse(&event)) {
        return ANSWER_TAKEN;
    }
    if ((event.buttons & (MOUSE_WHEEL_UP | MOUSE_WHEEL_DOWN)) != 0) {
        return move_by(session, (event.buttons & MOUSE_WHEEL_UP) != 0 ? -3 : 3);
    }
    if (event.row < 2 || event.row >= 2 + page_rows()) {
        return ANSWER_TAKEN;
    }
    session_move_to(session, session->top + event.row - 2);
    if ((event.buttons & MOUSE_DOUBLE_CLICK) != 0) {
        return edit_record(session, key, colour);
    }
    return ANSWER_TAKEN;
}
