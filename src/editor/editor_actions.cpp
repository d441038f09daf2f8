/*
 * Carries out the editor's keys on the editor_state. Moves, undo, redo and save act on the session
 * at once; an action that needs an answer sets a prompt and returns, and the answer comes back
 * later through answer_line, answer_question or take_form, which choose the work by the prompt's
 * purpose. Renames, removals and the forms of existing blocks act on the record under the cursor
 * when the answer arrives, so the cursor must not move while the prompt is open. Refusals go to
 * the session's message, or for a form to the caller's `refusal`.
 */
#include "editor/editor_actions.h"

#include <algorithm>

#include "blocks/fields.h"
#include "editor/editor_commands.h"
#include "editor/editor_form.h"
#include "editor/editor_layout.h"
#include "editor/editor_prompts.h"
#include "recovery/recovery.h"
#include "services/list.h"
#include "session/row_edits.h"
#include "text/convert.h"
#include "text/latin1.h"

long page_rows(const editor_state* state)
{
    return table_rows(state->rows, state->columns);
}

// Hands on the wanted row without a range check: moving up from row 0 asks for row -1, so
// session_move_to has to keep the cursor within the records.
static editor_step move_by(editor_state* state, long rows)
{
    session_move_to(state->session, state->session->cursor + rows);
    return editor_step::GOES_ON;
}

editor_step move_up(editor_state* state, const key_event& /*event*/)
{
    return move_by(state, -1);
}

editor_step move_down(editor_state* state, const key_event& /*event*/)
{
    return move_by(state, 1);
}

editor_step page_up(editor_state* state, const key_event& /*event*/)
{
    return move_by(state, -page_rows(state));
}

editor_step page_down(editor_state* state, const key_event& /*event*/)
{
    return move_by(state, page_rows(state));
}

editor_step half_page_up(editor_state* state, const key_event& /*event*/)
{
    // Half of a one-row page is 0 in whole numbers, so at least 1 is taken, or the key would do
    // nothing there; a page of 15 rows moves by 7.
    return move_by(state, -std::max(1L, page_rows(state) / 2));
}

editor_step half_page_down(editor_state* state, const key_event& /*event*/)
{
    return move_by(state, std::max(1L, page_rows(state) / 2));
}

editor_step to_first(editor_state* state, const key_event& /*event*/)
{
    session_move_to(state->session, 0);
    return editor_step::GOES_ON;
}

editor_step to_last(editor_state* state, const key_event& /*event*/)
{
    // With no records this asks for row -1, which session_move_to has to cope with.
    session_move_to(state->session, session_records(state->session) - 1);
    return editor_step::GOES_ON;
}

editor_step columns_left(editor_state* state, const key_event& /*event*/)
{
    // Stops at 1, so this key never brings the index down to header column 0.
    state->session->first_column = std::max(1, state->session->first_column - 1);
    return editor_step::GOES_ON;
}

editor_step columns_right(editor_state* state, const key_event& /*event*/)
{
    // The index of the last header column, so that one column is left to scroll to: with 12
    // columns, first_column stops at 11. The cast gives std::min two values of the same type.
    auto last = static_cast<int>(table_header().size()) - 1;
    state->session->first_column = std::min(last, state->session->first_column + 1);
    return editor_step::GOES_ON;
}

// Finds the next record whose name holds `text` (with `backwards`, the
// one before), and says when the search went round past an end.
static void find_next(edit_session* session, const std::string& text, bool backwards)
{
    // The row before the search, kept to tell whether it went round. Forwards from row 5, a hit on
    // row 8 says nothing, while a hit on row 2, or on row 5 itself as the only match, lies at or
    // before the start and so went round.
    long from = session->cursor;
    if (!session_find(session, text, backwards)) {
        session->message = "no name holds '" + shown(text.c_str()) + "'";
    } else if (backwards ? session->cursor >= from : session->cursor <= from) {
        session->message =
            backwards ? "the search went round to the bottom" : "the search went round to the top";
    }
}

editor_step find_name(editor_state* state, const key_event& /*event*/)
{
    // Only asks; the typed text reaches find_next through answer_line.
    ask_line(state, prompt_purpose::FIND, "/");
    return editor_step::GOES_ON;
}

editor_step find_again(editor_state* state, const key_event& event)
{
    edit_session* session = state->session;
    if (session->search.empty()) {
        session->message = "nothing to find: / finds a name";
    } else {
        find_next(session, session->search, event.code == 'N');
    }
    return editor_step::GOES_ON;
}

// The record under the cursor in `*at`, and its block's name as titles and
// questions show it; false when there are no records.
static bool cursor_record(const editor_state* state, cursor_target* at, std::string* name)
{
    if (!session_target(state->session, at)) {
        return false;
    }
    *name = shown_latin1(at->name.c_str());
    return true;
}

editor_step edit_record(editor_state* state, const key_event& /*event*/)
{
    cursor_target at{};
    std::string name;
    if (!cursor_record(state, &at, &name)) {
        return editor_step::GOES_ON;
    }
    // A negative side means the cursor is on the block's own record; otherwise it is the side of
    // the part, as side_name takes it.
    std::string title = at.side < 0 ? "Block " + name
                                    : std::string("The ") + side_name(at.side) + " structure part of " + name;
    open_form(state, prompt_purpose::EDIT_RECORD, form_of(at.record, title), at.record);
    return editor_step::GOES_ON;
}

editor_step add_block(editor_state* state, const key_event& /*event*/)
{
    ask_line(state, prompt_purpose::NEW_BLOCK_NAME, "Name of the new block: ");
    return editor_step::GOES_ON;
}

editor_step add_part(editor_state* state, const key_event& /*event*/)
{
    cursor_target at{};
    std::string name;
    if (!cursor_record(state, &at, &name)) {
        return editor_step::GOES_ON;
    }
    // Only the free sides are offered: a side with its flag set takes no second part.
    std::string offered;
    std::string keys;
    for (int side = 0; side < SIDE_COUNT; ++side) {
        // The flags are read from the owner and not from the record under the cursor, so a part
        // can also be added while the cursor is on another part.
        if (side_flag(at.owner, side) == 0) {
            // Puts the answer key in brackets before the rest of the name: a side called "north"
            // would read "(n)orth". This needs side names that are not empty and differ in their
            // first letter, as open_part_form finds the side again by that letter alone.
            offered += std::string(offered.empty() ? "" : ", ") + "(" + side_name(side)[0] + ")" +
                       (side_name(side) + 1);
            keys += side_name(side)[0];
        }
    }
    if (keys.empty()) {
        state->session->message = name + " has a structure part on every side";
        return editor_step::GOES_ON;
    }
    // `keys` holds just the letters of the free sides, in step with the text offered.
    ask_question(state, prompt_purpose::PART_SIDE,
                 "Structure part of " + name + " on which side: " + offered + "? ", keys);
    return editor_step::GOES_ON;
}

editor_step remove_record(editor_state* state, const key_event& /*event*/)
{
    cursor_target at{};
    std::string name;
    if (!cursor_record(state, &at, &name)) {
        return editor_step::GOES_ON;
    }
    std::string what = at.side < 0 ? "block " + name + " with its structure parts"
                                   : std::string("the ") + side_name(at.side) + " structure part of " + name;
    ask_question(state, prompt_purpose::REMOVE, "Remove " + what + "? (y/n) ", "yn");
    return editor_step::GOES_ON;
}

editor_step rename_block(editor_state* state, const key_event& /*event*/)
{
    cursor_target at{};
    std::string name;
    if (!cursor_record(state, &at, &name)) {
        return editor_step::GOES_ON;
    }
    ask_line(state, prompt_purpose::RENAME, "New name for " + name + ": ");
    return editor_step::GOES_ON;
}

editor_step undo_edit(editor_state* state, const key_event& /*event*/)
{
    session_undo(state->session);
    return editor_step::GOES_ON;
}

editor_step redo_edit(editor_state* state, const key_event& /*event*/)
{
    session_redo(state->session);
    return editor_step::GOES_ON;
}

editor_step command_line(editor_state* state, const key_event& /*event*/)
{
    ask_line(state, prompt_purpose::COMMAND, ":");
    return editor_step::GOES_ON;
}

editor_step save_file(editor_state* state, const key_event& /*event*/)
{
    session_save(state->session);
    return editor_step::GOES_ON;
}

editor_step quit_editor(editor_state* state, const key_event& /*event*/)
{
    if (!state->session->modified) {
        return editor_step::QUITS;
    }
    // The answers are handled in answer_question, where c matches nothing and the editor goes on.
    ask_question(state, prompt_purpose::QUIT, "There are unsaved changes: (s)ave, (d)iscard, (c)ancel? ",
                 "sdc");
    return editor_step::GOES_ON;
}

editor_step show_key_page(editor_state* state, const key_event& /*event*/)
{
    show_key_page_prompt(state);
    return editor_step::GOES_ON;
}

// Changes nothing in the state; stopping the program is left to the caller that receives STOPS.
editor_step suspend_editor(editor_state* /*state*/, const key_event& /*event*/)
{
    return editor_step::STOPS;
}

// The wheel scrolls by three rows, as terminals' own scrollback does; a
// click selects a row and a double click opens its form.
editor_step use_mouse(editor_state* state, const key_event& event)
{
    const mouse_event& mouse = event.mouse;
    // The wheel is handled before the row is checked, so it scrolls wherever the pointer stands.
    if ((mouse.buttons & (MOUSE_WHEEL_UP | MOUSE_WHEEL_DOWN)) != 0) {
        return move_by(state, (mouse.buttons & MOUSE_WHEEL_UP) != 0 ? -3 : 3);
    }
    // The table's first row is row 2 of the screen; clicks above it or below the page are ignored.
    if (mouse.buttons == 0 || mouse.row < 2 || mouse.row >= 2 + page_rows(state)) {
        return editor_step::GOES_ON;
    }
    // From screen row to record: with `top` at 40, a click on screen row 5 selects record 43. The
    // cursor has to move before edit_record runs, which opens the form of the record under it.
    session_move_to(state->session, state->session->top + mouse.row - 2);
    if ((mouse.buttons & MOUSE_DOUBLE_CLICK) != 0) {
        return edit_record(state, event);
    }
    return editor_step::GOES_ON;
}

// The new block's name, refused at once, before anything is typed into
// the form for it.
static void name_new_block(editor_state* state, const std::string& name)
{
    edit_session* session = state->session;
    std::string refusal = new_name_refusal(session->file.list, name.c_str(), &session->index);
    if (!refusal.empty()) {
        session->message = refusal;
        return;
    }
    open_form(state, prompt_purpose::NEW_BLOCK, form_of(nullptr, "New block " + shown_latin1(name.c_str())),
              nullptr);
    // Set after open_form, on the prompt that call puts up; take_form reads it back as
    // `asked.name` when the form is accepted.
    state->prompt.name = name;
}

// Goes by `asked`, the prompt being answered, because the work done here may already put the next
// one in the state, as name_new_block does.
editor_step answer_line(editor_state* state, const editor_prompt& asked, const std::string& text)
{
    edit_session* session = state->session;
    std::string refusal;
    switch (asked.purpose) {
    case prompt_purpose::FIND:
        // Enter alone finds the last name again, as in less and vim.
        session->search = text.empty() ? session->search : text;
        // Still empty when Enter is pressed before anything was ever searched for; nothing happens
        // then.
        if (!session->search.empty()) {
            find_next(session, session->search, false);
        }
        break;
    case prompt_purpose::NEW_BLOCK_NAME:
        name_new_block(state, text);
        break;
    case prompt_purpose::RENAME:
        if (!rename_at(session, session->cursor, text, &refusal)) {
            session->message = refusal;
        }
        break;
    case prompt_purpose::COMMAND:
        return run_editor_line(session, text) == EDITOR_COMMAND_QUIT ? editor_step::QUITS
                                                                     : editor_step::GOES_ON;
    default:
        break;
    }
    return editor_step::GOES_ON;
}

// The form of a new part on the side whose key is `key`.
static void open_part_form(editor_state* state, int key)
{
    // The loop ends on the last side without comparing its letter, so a key that matches no side
    // would count as the last one. It relies on the question accepting only the letters it
    // offered.
    int side = 0;
    while (side < SIDE_COUNT - 1 && side_name(side)[0] != key) {
        ++side;
    }
    cursor_target at{};
    std::string name;
    if (!cursor_record(state, &at, &name)) {
        return;
    }
    open_form(state, prompt_purpose::NEW_PART,
              form_of(nullptr, std::string("New ") + side_name(side) + " structure part of " + name),
              nullptr);
    // Kept on the new prompt for take_form, as the form's own fields are not where the side is
    // read from.
    state->prompt.side = side;
}

editor_step answer_question(editor_state* state, const editor_prompt& asked, int key)
{
    edit_session* session = state->session;
    std::string refusal;
    switch (asked.purpose) {
    case prompt_purpose::PART_SIDE:
        open_part_form(state, key);
        break;
    case prompt_purpose::REMOVE:
        // Any key but y leaves the record alone and sets no message.
        if (key == 'y' && !remove_at(session, session->cursor, &refusal)) {
            session->message = refusal;
        }
        break;
    case prompt_purpose::QUIT:
        // With s the editor quits only if the save succeeded; after a failed save it goes on, with
        // the changes still in the session.
        if (key == 'd' || (key == 's' && session_save(session))) {
            return editor_step::QUITS;
        }
        break;
    case prompt_purpose::RECOVERY:
        if (key == 'y') {
            (void)session_take_recovery(session, asked.recovery);
        } else if (key == 'n') {
            // Deletes the kept work for good; it happens only on an explicit n.
            remove_recovery(asked.recovery.c_str());
        }
        break;
    default:
        break;
    }
    return editor_step::GOES_ON;
}

// Passes the result of the edit straight back, so a refused change leaves the form open with what
// was typed. A purpose that has no form here counts as taken.
bool take_form(editor_state* state, const editor_prompt& asked, const std::vector<field_value>& changes,
               std::string* refusal)
{
    edit_session* session = state->session;
    switch (asked.purpose) {
    case prompt_purpose::EDIT_RECORD:
        return set_at(session, session->cursor, changes, refusal);
    case prompt_purpose::NEW_BLOCK:
        return add_block_of(session, asked.name, changes, refusal);
    case prompt_purpose::NEW_PART:
        return add_part_at(session, session->cursor, asked.side, changes, refusal);
    default:
        return true;
    }
}

void offer_recovery(editor_state* state)
{
    edit_session* session = state->session;
    // Nothing is looked for unless the session has a place for recovery files.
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
    ask_question(state, prompt_purpose::RECOVERY,
                 "An earlier run left blocks it did not save: take them (y) or delete them (n)? ", "yn");
    // Set after ask_question, on the prompt it puts up, so that answer_question takes or deletes
    // exactly the file found here.
    state->prompt.recovery = found.current;
}
