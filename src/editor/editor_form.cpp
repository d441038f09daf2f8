/*
 * Holds one record's fields as text while they are typed, and turns them back into the values an
 * edit takes. `form_of` fills the form, `form_key` sends each key to the key table's function or
 * the line editor, and `form_changes` compares the result with the record. Labels, values and
 * choices run parallel to `value_fields()`, so one index means the same field in each. The record
 * is only read: rules are tried on scratch blocks.
 */
#include "editor/editor_form.h"

#include <algorithm>

#include "blocks/fields.h"
#include "blocks/rules.h"
#include "blocks/tracks.h"
#include "datafile/line_format.h"
#include "editor/editor_keymap.h"
#include "editor/key_codes.h"
#include "editor/line_editing.h"
#include "edits/field_text.h"
#include "text/convert.h"

static int field_at(int index)
{
    return value_fields()[static_cast<std::size_t>(index)];
}

// Moves of the current field go through here, so that caret, `fresh` and `track` keep in step with
// `current`.
static void make_current(form_view* form, int field)
{
    form->current = field;
    form->caret = form->values[static_cast<std::size_t>(field)].size();
    form->fresh = true;
    form->track = track_of_field(field_at(field));
}

form_view form_of(const block* record, const std::string& title)
{
    form_view form{title, {}, {}, {}, 0, 0, true, "", -1, -1};
    for (int field : value_fields()) {
        form.labels.emplace_back(field_name(field));
        form.values.push_back(record != nullptr ? field_text(record, field) : "");
        form.choices.push_back(field_choices(field));
    }
    make_current(&form, 0);
    return form;
}

// Works from the text typed so far: the track's "exists" value is read into a scratch block, which
// is then asked about the field, so the answer can change as the form is edited.
bool form_field_absent(const form_view* form, int index)
{
    int track = track_of_field(field_at(index));
    if (track <= TRACK_THROUGH) {
        return false;
    }
    // The track as the form's "exists" reads now: a value it cannot read leaves the track out.
    const std::vector<int>& fields = value_fields();
    auto exists = std::find(fields.begin(), fields.end(), track_exists_field(track));
    block scratch{};
    (void)read_field(track_exists_field(track),
                     form->values[static_cast<std::size_t>(exists - fields.begin())], field_reading::TYPED,
                     &scratch);
    return field_of_absent_track(&scratch, field_at(index));
}

// The next field from `index` by `by` (1 or -1), round the ends, that is
// not absent: the length always is there, so one is found.
static int next_present(const form_view* form, int index, int by)
{
    auto count = static_cast<int>(form->labels.size());
    do {
        // Adding `count` before the second % keeps the index from being negative: with 12 fields,
        // one back from 0 gives -1, then 11.
        index = ((index + by) % count + count) % count;
    } while (form_field_absent(form, index));
    return index;
}

// Judges the current field's value by its own rule, alone: the rules
// between fields are the edit's, when the form is taken.
static void judge_current(form_view* form)
{
    const std::string& value = form->values[static_cast<std::size_t>(form->current)];
    block scratch{};
    std::string rule =
        value.empty() ? "" : read_field(field_at(form->current), value, field_reading::TYPED, &scratch);
    // An empty value breaks no rule here. A good value clears only its own field's error, so one
    // shown for another field stays.
    if (!rule.empty()) {
        form->error = refusal_of(field_at(form->current), value, rule);
        form->error_field = form->current;
    } else if (form->error_field == form->current) {
        form->error.clear();
        form->error_field = -1;
    }
}

// Steps the current coded field to its next word (`by` 1) or the one before (-1).
static void step_choice(form_view* form, int by)
{
    const std::vector<std::string>& words = form->choices[static_cast<std::size_t>(form->current)];
    std::string& value = form->values[static_cast<std::size_t>(form->current)];
    auto count = static_cast<int>(words.size());
    int at = -1;
    for (int i = 0; i < count; ++i) {
        if (ascii_upper_text(words[static_cast<std::size_t>(i)]) == ascii_upper_text(value)) {
            at = i;
        }
    }
    // A value that is none of the words goes to the first on a step forward, the last on a step
    // back. Otherwise the step wraps: of two words, one on from place 1 gives 2 % 2 = 0.
    at = at < 0 ? (by > 0 ? 0 : count - 1) : ((at + by) % count + count) % count;
    value = words[static_cast<std::size_t>(at)];
    form->caret = value.size();
    form->fresh = true;
}

// The current field's value edited as a line by `key`.
form_step form_edit_value(form_view* form, int key)
{
    // The key works on a copy, written back only when it was taken, so FORM_OTHER leaves the form
    // as it was.
    line_edit line{form->values[static_cast<std::size_t>(form->current)], form->caret, form->fresh};
    if (!line_edit_key(&line, key)) {
        return FORM_OTHER;
    }
    form->values[static_cast<std::size_t>(form->current)] = line.text;
    form->caret = line.caret;
    form->fresh = line.fresh;
    return FORM_GOES_ON;
}

static bool current_coded(const form_view* form)
{
    return !form->choices[static_cast<std::size_t>(form->current)].empty();
}

form_step form_next_field(form_view* form, int /*key*/)
{
    judge_current(form);
    make_current(form, next_present(form, form->current, 1));
    return FORM_GOES_ON;
}

form_step form_previous_field(form_view* form, int /*key*/)
{
    judge_current(form);
    make_current(form, next_present(form, form->current, -1));
    return FORM_GOES_ON;
}

form_step form_word_or_type(form_view* form, int key)
{
    if (!current_coded(form)) {
        return form_edit_value(form, key);
    }
    step_choice(form, key == KEY_CODE_LEFT ? -1 : 1);
    return FORM_GOES_ON;
}

form_step form_take(form_view* form, int /*key*/)
{
    judge_current(form);
    return FORM_TAKE;
}

form_step form_leave(form_view* /*form*/, int /*key*/)
{
    return FORM_LEAVE;
}

form_step form_key(form_view* form, int key)
{
    const editor_key* named = form_key_of(key);
    return named != nullptr ? named->on_form(form, key) : form_edit_value(form, key);
}

// `record` must be the one the form was made from, as its text is compared with the form's. A
// value typed back to what it was is no change; an emptied one is, except in a new record, where
// empty means not given.
std::vector<field_value> form_changes(const form_view* form, const block* record)
{
    std::vector<field_value> changed;
    const std::vector<int>& fields = value_fields();
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const std::string& value = form->values[i];
        bool given = record == nullptr ? !value.empty() : value != field_text(record, fields[i]);
        if (given) {
            changed.push_back({field_name(fields[i]), value});
        }
    }
    return changed;
}

// The first field a refusal says a track needs ("cross_exists=yes needs
// cross_signal and cross_speed"), or "".
static std::string first_needed(const std::string& refusal)
{
    std::size_t at = refusal.find(" needs ");
    if (at == std::string::npos) {
        return "";
    }
    // In the example " needs " is found at 16 and is 7 characters long, so the name starts at 23
    // and ends before the next blank: cross_signal. With no blank or comma after it, it runs to
    // the end.
    at += sizeof " needs " - 1;
    return refusal.substr(at, refusal.find_first_of(" ,", at) - at);
}

void form_refused(form_view* form, const std::string& refusal)
{
    form->error = refusal;
    form->error_field = -1;
    std::string needed = first_needed(refusal);
    const std::vector<int>& fields = value_fields();
    for (std::size_t i = 0; i < fields.size(); ++i) {
        std::string name = field_name(fields[i]);
        // The colon is part of the match, so a field whose name merely begins another's is not
        // taken for it. If no field passes either test, the current one stays.
        if (refusal.rfind(name + ":", 0) == 0 || name == needed) {
            make_current(form, static_cast<int>(i));
            form->error_field = form->current;
            return;
        }
    }
}
