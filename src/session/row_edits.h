// The edits a front end makes on the record at a row of the table (the
// editor's cursor, a row the browser names): each planned on the record's
// block by its place, so that a second block of the same name is never
// the one changed, and made with the command lines that make and undo it.
#pragma once

#include <string>
#include <vector>

#include "edits/edits.h"
#include "session/session.h"

// Each returns true when the edit is made; else false, nothing changed,
// with `*refusal` saying why (the plan's refusal: "through_speed: '70' is
// outside 5 to 60", or no such row, or memory, which `session->message`
// says too; a refused plan leaves the message as it was).

// Sets `values` of the record at `row`, a block or a part; no values
// change nothing and are taken.
bool set_at(edit_session* session, long row, const std::vector<field_value>& values, std::string* refusal);

// Adds a structure part of `values` on the free side `side` of the block
// of the record at `row`.
bool add_part_at(edit_session* session, long row, int side, const std::vector<field_value>& values,
                 std::string* refusal);

// Removes the record at `row`: a block with every record of its name (as
// `delete` does), or the one structure part.
bool remove_at(edit_session* session, long row, std::string* refusal);

// Renames the block of the record at `row`, with its parts, to
// `new_name` (typed, as the name question takes it).
bool rename_at(edit_session* session, long row, const std::string& new_name, std::string* refusal);

// Adds the block `name` (typed) of `values` at the end.
bool add_block_of(edit_session* session, const std::string& name, const std::vector<field_value>& values,
                  std::string* refusal);
