/*
 * Routes one key to the suspension, the open prompt or the key table's action, in that order, and
 * scrolls the list just far enough to show the cursor.
 */
#include "editor/editor_input.h"

#include "editor/editor_actions.h"
#include "editor/editor_keymap.h"
#include "editor/editor_prompts.h"

editor_step editor_take_key(editor_state* state, const key_event& event)
{
    if (event.code == control_key('Z')) {
        return suspend_editor(state, event);
    }
    if (state->prompt.kind != prompt_kind::NONE) {
        return answer_prompt(state, event);
    }
    if (event.code == KEY_CODE_NONE || event.code == KEY_CODE_RESIZE) {
        return editor_step::GOES_ON;
    }
    state->session->message.clear();
    const editor_key* known = key_of(event.code);
    return known != nullptr ? known->action(state, event) : editor_step::GOES_ON;
}

void editor_window(editor_state* state, int rows, int columns)
{
    state->rows = rows;
    state->columns = columns;
    edit_session* session = state->session;
    long page = page_rows(state);
    if (session->cursor < session->top) {
        session->top = session->cursor;
    }
    // With `top` 10, a page of 20 and the cursor at 30, `top` becomes 11, so rows 11 to 30 show.
    if (session->cursor >= session->top + page) {
        session->top = session->cursor - page + 1;
    }
}
