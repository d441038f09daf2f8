// What the editor asks, as values in its state: an action asks by setting
// the state's prompt and returns at once; the keys that follow answer it,
// and the answer is carried out by the prompt's purpose (editor_actions.h),
// which may ask the next prompt.  No terminal here and no waiting.
#pragma once

#include <string>

#include "editor/editor_state.h"

// Asks for a line typed after `label`, edited as a shell edits a line,
// empty at first.  This function can't fail, but for memory.
void ask_line(editor_state* state, prompt_purpose purpose, const std::string& label);

// Asks `question`, answered by one of the characters of `answers`.  This
// function can't fail, but for memory.
void ask_question(editor_state* state, prompt_purpose purpose, const std::string& question,
                  const std::string& answers);

// Opens `form` over the table; its changes are told against `record`, or
// are the values given at all when `record` is null (a new record's).  The
// caller sets what the take needs beside (the new block's name, the new
// part's side).  This function can't fail, but for memory.
void open_form(editor_state* state, prompt_purpose purpose, const form_view& form, const block* record);

// Shows the page of every key until the next key.  This function can't
// fail.
void show_key_page_prompt(editor_state* state);

// Carries out `event` on what is asked.  A line takes its keys as
// `line_edit_key` does, Enter answers it and Esc or Ctrl-C leaves it; a
// question takes a key of its answers, Esc leaves it, and other keys are
// passed by; a form takes its keys as `form_key` does, Enter answers it
// with its changes (a refusal shown on the form, which stays open), Esc
// leaves it; the key page goes with any key.  Left, a prompt does nothing
// more.  Returns QUITS when the answer quits the editor.  This function
// can't fail, but for memory.
editor_step answer_prompt(editor_state* state, const key_event& event);
