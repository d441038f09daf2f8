/*
 * Draws the session, reads one key and runs the action the keymap gives for it, over and over,
 * until the user quits or the run is to end. An action leaves its outcome in the session, which
 * the next pass draws after moving the top row to suit the cursor. The offer of a recovery file
 * works on the same session, with a question that reads its own keys.
 */
#include "editor/editor_keys.h"

#include "editor/editor_fault.h"
#include "editor/editor_keymap.h"
#include "editor/editor_questions.h"
#include "editor/editor_view.h"
#include "editor/terminal_io.h"
#include "platform/console.h"
#include "recovery/recovery.h"
#include "text/convert.h"

static void keep_cursor_shown(edit_session* session)
{
    long page = page_rows();
    if (session->cursor < session->top) {
        session->top = session->cursor;
    }
    // With a page of 20 and the top at 0, a cursor at 20 is one row too low: the top becomes 1,
    // and rows 1 to 20 show.
    if (session->cursor >= session->top + page) {
        session->top = session->cursor - page + 1;
    }
}

bool run_key_loop(edit_session* session, bool colour)
{
    for (;;) {
        keep_cursor_shown(session);
        draw_editor(session, nullptr, "", colour);
        int key = read_key();
        if (run_ends(key)) {
            return false;
        }
        // Passed over before the message is cleared, so that a resize does not wipe what the last
        // action said.
        if (key == KEY_CODE_NONE || key == KEY_CODE_RESIZE) {
            continue; // a resize is drawn anew above
        }
        session->message.clear();
        const editor_key* known = key_of(key);
        answer_kind done = known != nullptr ? known->action(session, key, colour) : ANSWER_TAKEN;
        editor_fault_planted(session);
        // A signal that came while the action ran (a save holds them) ends the run now, not at the next key.
        if (done == ANSWER_ENDED || console_caught_ending() != 0) {
            return false;
        }
        if (done == ANSWER_CANCELLED) {
            return true;
        }
    }
}

void offer_recovery_keys(edit_session* session, bool colour)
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
    // Esc (0) and an ending run (-1) match neither branch, so the recovery file stays.
    if (key == 'y') {
        (void)session_take_recovery(session, found.current);
    } else if (key == 'n') {
        remove_recovery(found.current.c_str());
    }
}
