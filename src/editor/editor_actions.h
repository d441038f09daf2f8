// What the editor's keys do, each an action on its state that the key
// table (editor_keymap.h) names: moves, finds, the forms and questions of
// the edits, undo, save and quit; and the answers to what they ask.  Each
// edit is one the commands make.  An action that asks sets the state's
// prompt (editor_prompts.h) and returns: none waits for a key.
#pragma once

#include <string>
#include <vector>

#include "editor/editor_state.h"

// An action, given the key that asked for it (n and N share one, say).
// Returns QUITS when the user quits and STOPS for Ctrl-Z, else GOES_ON.
// None can fail, but for memory.
using key_action = editor_step (*)(editor_state* state, const key_event& event);

editor_step move_up(editor_state* state, const key_event& event);
editor_step move_down(editor_state* state, const key_event& event);
editor_step page_up(editor_state* state, const key_event& event);
editor_step page_down(editor_state* state, const key_event& event);
editor_step half_page_up(editor_state* state, const key_event& event);
editor_step half_page_down(editor_state* state, const key_event& event);
editor_step to_first(editor_state* state, const key_event& event);
editor_step to_last(editor_state* state, const key_event& event);
editor_step columns_left(editor_state* state, const key_event& event);
editor_step columns_right(editor_state* state, const key_event& event);
editor_step find_name(editor_state* state, const key_event& event);
editor_step find_again(editor_state* state, const key_event& event); // N finds backwards
editor_step edit_record(editor_state* state, const key_event& event);
editor_step add_block(editor_state* state, const key_event& event);
editor_step add_part(editor_state* state, const key_event& event);
editor_step remove_record(editor_state* state, const key_event& event);
editor_step rename_block(editor_state* state, const key_event& event);
editor_step undo_edit(editor_state* state, const key_event& event);
editor_step redo_edit(editor_state* state, const key_event& event);
editor_step command_line(editor_state* state, const key_event& event);
editor_step save_file(editor_state* state, const key_event& event);
editor_step quit_editor(editor_state* state, const key_event& event);
editor_step show_key_page(editor_state* state, const key_event& event);
editor_step suspend_editor(editor_state* state, const key_event& event);
editor_step use_mouse(editor_state* state, const key_event& event);

// The answers, each carried out by what `asked` was for: the line `text`
// typed, the key of a question's answers, a form's `changes` (true when
// taken; else false with the refusal, the form to stay open).  Each may
// ask the next prompt.  None can fail, but for memory.
editor_step answer_line(editor_state* state, const editor_prompt& asked, const std::string& text);
editor_step answer_question(editor_state* state, const editor_prompt& asked, int key);
bool take_form(editor_state* state, const editor_prompt& asked, const std::vector<field_value>& changes,
               std::string* refusal);

// Asks whether to take the unsaved work an earlier run left of the data
// file (y) or to delete it (n), when there is some; work of an earlier
// version of the file is named in the session's message.  This function
// can't fail, but for memory.
void offer_recovery(editor_state* state);

// The rows of a page of the table in the state's window.  This function
// can't fail.
long page_rows(const editor_state* state);
