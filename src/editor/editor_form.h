// The editor's form over one record: its length, unit and tracks, each
// coded field shown and taken as words (CTC or ABS, yes or no, a
// direction's words) with its choices beside it, each value edited as a
// shell edits a line, and a value that breaks its rule said as soon as the
// field is left.  No terminal here: the editor's view shows a form.
#pragma once

#include <string>
#include <vector>

#include "blocks/block.h"
#include "edits/edits.h"

// A form: a record's fields, their values as typed, and where typing goes.
struct form_view {
    std::string title;
    std::vector<std::string> labels;
    std::vector<std::string> values;
    std::vector<std::vector<std::string>>
        choices;       // a coded field's words, which Space steps through; else empty
    int current;       // the field being typed in
    std::size_t caret; // where in the current value the next key goes, in bytes
    bool fresh;        // the next character typed replaces the whole value, shown marked
    std::string error; // the rule a value broke, or empty
    int error_field;   // the field whose value broke it, or -1
    int track;         // the track the current field belongs to, marked on the diagram; or -1
};

// The form of `record`'s fields (empty values for a new record, when
// `record` is null), titled `title`, the first field current and fresh.
// This function can't fail, but for memory.
form_view form_of(const block* record, const std::string& title);

// Whether field `index` of `form` belongs to a side track whose "exists"
// field does not read yes in the form: its values mean nothing until the
// track is there, so the form shows it as "none" and Tab and Up pass it
// by.  This function can't fail.
bool form_field_absent(const form_view* form, int index);

// What a key did to a form.
enum form_step {
    FORM_GOES_ON, // a key of the form's own: typed, moved, stepped
    FORM_TAKE,    // Enter: the form is to be taken
    FORM_LEAVE,   // Esc: the form is to be left unchanged
    FORM_OTHER,   // no key of the form
};

// Carries out `key` on `form` as the form's key table says
// (editor_keymap.h); any other key edits the current value as
// `line_edit_key` does, FORM_OTHER when that takes no such key.  This
// function can't fail, but for memory.
form_step form_key(form_view* form, int key);

// What the form's keys do, each given the key that asked for it.  None can
// fail, but for memory.
form_step form_next_field(form_view* form, int key);     // judges the field left, then the next present one
form_step form_previous_field(form_view* form, int key); // the same, the one before
form_step form_word_or_type(form_view* form,
                            int key); // a coded field's next word (Left: the one before); else typed
form_step form_edit_value(form_view* form, int key); // the current value edited as a line
form_step form_take(form_view* form, int key);       // judges the current field: the form is to be taken
form_step form_leave(form_view* form, int key);      // the form is to be left unchanged

// The fields whose values differ from those the form was made with (for a
// new record, those given at all), as an edit takes them.  This function
// can't fail, but for memory.
std::vector<field_value> form_changes(const form_view* form, const block* record);

// After `take` refused the form with `refusal`: shows it, on the field it
// names (or the first it says a track needs), that field current and fresh.  This function can't fail.
void form_refused(form_view* form, const std::string& refusal);
