/*
 * Keeps the one thing being asked in the state's prompt and feeds it a key at a time. The asking
 * functions fill the prompt and return; later `answer_prompt` hands each key to the handler for
 * the prompt's kind, which edits it, drops it or passes the answer on with the prompt's purpose. A
 * new prompt replaces the one before, as there is no stack of them.
 */
#include "editor/editor_prompts.h"

#include <utility>

#include "editor/editor_actions.h"
#include "editor/line_editing.h"

void ask_line(editor_state* state, prompt_purpose purpose, const std::string& label)
{
    editor_prompt& prompt = state->prompt;
    // Emptied first, so that no answers, form or record of an earlier prompt linger. `label` must
    // therefore not be a string inside this prompt, or it would be cleared before it is read.
    prompt = editor_prompt{};
    prompt.kind = prompt_kind::LINE;
    prompt.purpose = purpose;
    prompt.text = label;
    prompt.line = line_of("", false);
}

void ask_question(editor_state* state, prompt_purpose purpose, const std::string& question,
                  const std::string& answers)
{
    editor_prompt& prompt = state->prompt;
    prompt = editor_prompt{};
    prompt.kind = prompt_kind::QUESTION;
    prompt.purpose = purpose;
    prompt.text = question;
    prompt.answers = answers;
}

void open_form(editor_state* state, prompt_purpose purpose, const form_view& form, const block* record)
{
    editor_prompt& prompt = state->prompt;
    prompt = editor_prompt{};
    prompt.kind = prompt_kind::FORM;
    prompt.purpose = purpose;
    prompt.form = form;
    // A copy, so the take compares the form with the record as it stood when the form opened.
    prompt.record = record != nullptr ? *record : block{};
}

void show_key_page_prompt(editor_state* state)
{
    state->prompt = editor_prompt{};
    state->prompt.kind = prompt_kind::KEY_PAGE;
    state->prompt.purpose = prompt_purpose::KEY_PAGE;
}

// Ends what is asked, handing back what it was for its answer.
static editor_prompt taken(editor_state* state)
{
    // Moved out and emptied before the answer is carried out: the answer may ask the next prompt,
    // which clearing afterwards would wipe.
    editor_prompt asked = std::move(state->prompt);
    state->prompt = editor_prompt{};
    return asked;
}

static editor_step line_key(editor_state* state, int key)
{
    if (key == '\n' || key == KEY_CODE_ENTER) {
        editor_prompt asked = taken(state);
        return answer_line(state, asked, asked.line.text);
    }
    if (key == ESCAPE_KEY || key == control_key('C')) {
        (void)taken(state);
        return editor_step::GOES_ON;
    }
    (void)line_edit_key(&state->prompt.line, key);
    return editor_step::GOES_ON;
}

static editor_step question_key(editor_state* state, int key)
{
    if (key == ESCAPE_KEY) {
        (void)taken(state);
        return editor_step::GOES_ON;
    }
    const std::string& answers = state->prompt.answers;
    // The range is checked before the cast, which would fold a large key code onto a character:
    // 377 would become 121, 'y'.
    if (key <= 0 || key >= 256 || answers.find(static_cast<char>(key)) == std::string::npos) {
        return editor_step::GOES_ON;
    }
    editor_prompt asked = taken(state);
    return answer_question(state, asked, key);
}

static editor_step form_prompt_key(editor_state* state, int key)
{
    editor_prompt& prompt = state->prompt;
    form_step step = form_key(&prompt.form, key);
    if (step == FORM_LEAVE) {
        (void)taken(state);
        return editor_step::GOES_ON;
    }
    if (step != FORM_TAKE) {
        return editor_step::GOES_ON;
    }
    // Chosen by purpose, since `prompt.record` is a blank block, not null, when the form opened
    // without a record.
    std::vector<field_value> changes =
        form_changes(&prompt.form, prompt.purpose == prompt_purpose::EDIT_RECORD ? &prompt.record : nullptr);
    std::string refusal;
    // Unlike a line or a question, the form stays in the state while it is carried out, so that a
    // refusal can be put on it with the typed values still there.
    if (take_form(state, prompt, changes, &refusal)) {
        (void)taken(state);
    } else {
        form_refused(&prompt.form, refusal); // shown with its rule, and not taken
    }
    return editor_step::GOES_ON;
}

editor_step answer_prompt(editor_state* state, const key_event& event)
{
    switch (state->prompt.kind) {
    case prompt_kind::LINE:
        return line_key(state, event.code);
    case prompt_kind::QUESTION:
        return question_key(state, event.code);
    case prompt_kind::FORM:
        return form_prompt_key(state, event.code);
    case prompt_kind::KEY_PAGE:
        (void)taken(state);
        return editor_step::GOES_ON;
    case prompt_kind::NONE:
        break;
    }
    return editor_step::GOES_ON;
}
