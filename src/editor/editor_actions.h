// What the editor's keys do, each an action on the session that the key
// table (editor_keymap.h) names: moves, finds, the forms and questions of
// the edits, undo, save and quit.  Each edit is one the commands make.
#pragma once

#include "editor/editor_questions.h"
#include "session/session.h"

// An action, given the key that asked for it (n and N share one, say).
// Returns ANSWER_TAKEN to go on, ANSWER_CANCELLED when the user quits, and
// ANSWER_ENDED when the run is to end.  None can fail, but for memory.
using key_action = answer_kind (*)(edit_session* session, int key, bool colour);

answer_kind move_up(edit_session* session, int key, bool colour);
answer_kind move_down(edit_session* session, int key, bool colour);
answer_kind page_up(edit_session* session, int key, bool colour);
answer_kind page_down(edit_session* session, int key, bool colour);
answer_kind half_page_up(edit_session* session, int key, bool colour);
answer_kind half_page_down(edit_session* session, int key, bool colour);
answer_kind to_first(edit_session* session, int key, bool colour);
answer_kind to_last(edit_session* session, int key, bool colour);
answer_kind columns_left(edit_session* session, int key, bool colour);
answer_kind columns_right(edit_session* session, int key, bool colour);
answer_kind find_name(edit_session* session, int key, bool colour);
answer_kind find_again(edit_session* session, int key, bool colour); // N finds backwards
answer_kind edit_record(edit_session* session, int key, bool colour);
answer_kind add_block(edit_session* session, int key, bool colour);
answer_kind add_part(edit_session* session, int key, bool colour);
answer_kind remove_record(edit_session* session, int key, bool colour);
answer_kind rename_block(edit_session* session, int key, bool colour);
answer_kind undo_edit(edit_session* session, int key, bool colour);
answer_kind redo_edit(edit_session* session, int key, bool colour);
answer_kind command_line(edit_session* session, int key, bool colour);
answer_kind save_file(edit_session* session, int key, bool colour);
answer_kind quit_editor(edit_session* session, int key, bool colour);
answer_kind show_key_page(edit_session* session, int key, bool colour);
answer_kind suspend_editor(edit_session* session, int key, bool colour);
answer_kind use_mouse(edit_session* session, int key, bool colour);

// The rows of a page of the table on the window as it is now.  This
// function can't fail.
long page_rows();
