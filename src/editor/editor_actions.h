// What the editor's keys do, each an action on the session that the key
// table (editor_keymap.h) names: moves, finds, the forms and questions of
// the edits, undo, save and quit.  Each edit is one the commands make.
#pragma once

#include "editor/editor_questions.h"
#include "editor/editor_session.h"

// An action, given the key that asked for it (n and N share one, say).
// Returns ANSWER_TAKEN to go on, ANSWER_CANCELLED when the user quits, and
// ANSWER_ENDED when the run is to end.  None can fail, but for memory.
using key_action = answer_kind (*)(editor_session* session, int key, bool colour);

answer_kind move_up(editor_session* session, int key, bool colour);
answer_kind move_down(editor_session* session, int key, bool colour);
answer_kind page_up(editor_session* session, int key, bool colour);
answer_kind page_down(editor_session* session, int key, bool colour);
answer_kind half_page_up(editor_session* session, int key, bool colour);
answer_kind half_page_down(editor_session* session, int key, bool colour);
answer_kind to_first(editor_session* session, int key, bool colour);
answer_kind to_last(editor_session* session, int key, bool colour);
answer_kind columns_left(editor_session* session, int key, bool colour);
answer_kind columns_right(editor_session* session, int key, bool colour);
answer_kind find_name(editor_session* session, int key, bool colour);
answer_kind find_again(editor_session* session, int key, bool colour); // N finds backwards
answer_kind edit_record(editor_session* session, int key, bool colour);
answer_kind add_block(editor_session* session, int key, bool colour);
answer_kind add_part(editor_session* session, int key, bool colour);
answer_kind remove_record(editor_session* session, int key, bool colour);
answer_kind rename_block(editor_session* session, int key, bool colour);
answer_kind undo_edit(editor_session* session, int key, bool colour);
answer_kind redo_edit(editor_session* session, int key, bool colour);
answer_kind command_line(editor_session* session, int key, bool colour);
answer_kind save_file(editor_session* session, int key, bool colour);
answer_kind quit_editor(editor_session* session, int key, bool colour);
answer_kind show_key_page(editor_session* session, int key, bool colour);
answer_kind suspend_editor(editor_session* session, int key, bool colour);
answer_kind use_mouse(editor_session* session, int key, bool colour);

// The rows of a page of the table on the window as it is now.  This
// function can't fail.
long page_rows();
