// Edits of a block list, the same for the commands and the full-screen
// editor: set fields of a block or of one of its parts, add a block, add or
// remove a structure part, rename a block with its parts, delete a block
// with its parts.  No edit writes anything, and none holds a record
// pointer: an edit names records by their place in the list, and carries
// values.
//
// Every edit is a splice: at `position`, the records `before` (values, as
// they stand) give way to the records `after`.  Its inverse, the same
// splice the other way, undoes it exactly: the same records in the same
// order, so that the list saves to the same bytes.  Each edit keeps the
// list's conventions: a structure part follows its block in the order
// left, right, top, bottom; its back flag points at the block; the block's
// side flag is set exactly when the part is there.
#pragma once

#include <string>
#include <vector>

#include "blocks/block.h"
#include "blocks/relation.h"

// One change to a list.  Plain values; the links of the records in it mean
// nothing.
struct edit {
    long position;
    std::vector<block> before;
    std::vector<block> after;
};

// What an edit function found: the edit, or why it is refused ("field:
// value rule", naming the field, the value and the rule).
struct edit_plan {
    bool done;
    std::string refusal;
    edit change;
};

// A field given as `name=value`, by the CSV column names of `export`.
struct field_value {
    std::string field;
    std::string value;
};

// Splits "name=value" into `*given`.  Returns false for text with no '='
// or nothing before it.  This function can't fail otherwise.
bool parse_field_value(const std::string& text, field_value* given);

struct list_index;

// The edits.  `name` is matched as the menu matches it (the word as the
// name question keeps it, upper-cased, the first block of that name);
// `place`, when not -1, is the place of the block meant, which must bear
// that name (a list may hold two blocks of one name); `side` is -1 for
// the block itself or 0 to 3 (left, right, top, bottom) for its structure
// part of that side.  Each looks at the list that starts at `first` and
// plans the change, which `apply_edit` then makes; nothing changes here.
// `known`, when not null, is the list's index as the caller keeps it
// (list_index.h), so that a plan looks at the records it changes only;
// without it a plan indexes the list first.  These functions can't fail,
// but for memory.
//
// Setting checks each value by the rules the dialogues apply, and the
// tracks it touches as a whole: `cross_exists=0` clears its three values,
// `through_signal=1` (CTC) sets the direction to 0.
edit_plan plan_set(const block* first, const char* name, int side, const std::vector<field_value>& values,
                   const list_index* known = nullptr, long place = -1);

// A new block at the end of the list, or with `at` not -1 at that place,
// which must be where a block begins or the end: length, unit,
// through_signal and through_speed required, through_direction under ABS,
// every other field 0 unless given.  A name already in use is refused.
edit_plan plan_add_block(const block* first, const char* name, const std::vector<field_value>& values,
                         const list_index* known = nullptr, long at = -1);

// Why `name` cannot name a new block or be a block's new name: not a name
// the name question takes, or one a record of the list bears already; an
// empty text when it can.  This function can't fail, but for memory.
std::string new_name_refusal(const block* first, const char* name, const list_index* known = nullptr);

// A structure part on the free side `side` of the block, in its place,
// with the same fields required as for a block; the block's flag and the
// part's back flag are set.
edit_plan plan_add_part(const block* first, const char* name, int side,
                        const std::vector<field_value>& values, const list_index* known = nullptr,
                        long place = -1);

// Removes the block's part of `side` and clears the block's flag.
edit_plan plan_remove_part(const block* first, const char* name, int side, const list_index* known = nullptr,
                           long place = -1);

// Gives the block and its parts the name `new_name`, which no record may
// have already.
edit_plan plan_rename(const block* first, const char* name, const char* new_name,
                      const list_index* known = nullptr, long place = -1);

// Removes every record named as the block is, as the menu's Delete does:
// the block, its parts, and any other record of the name.  Refused when no
// block has the name.
edit_plan plan_delete(const block* first, const char* name, const list_index* known = nullptr,
                      long place = -1);

// The edit that undoes `change`.  This function can't fail, but for memory.
edit inverse_of(const edit& change);

// Whether `change` leaves the list as it was: the same records, value for
// value, before and after.  This function can't fail.
bool changes_nothing(const edit& change);

// What `change` does, in a few words for a status line: "the change to
// MAIN", "the rename of MAIN to TRUNK", "the new block SPUR", "the part
// added to MAIN", "the part removed from MAIN", "the delete of MAIN".  This
// function can't fail, but for memory.
std::string describe_edit(const edit& change);

// Makes `change` in the list at `*first`, its new records from `pool`, the
// records it drops given back to it.  All or nothing: returns false, the
// list as it was, when memory runs out or the list does not hold the
// records `change.before` where it expects them.
bool apply_edit(block** first, block_pool* pool, const edit& change);

// The same, for a caller that knows `before`, the record right before the
// change's place (null when the place is 0), so that nothing walks there.
bool apply_edit_after(block** first, block_pool* pool, const edit& change, block* before);

// The name an edit looks for when `name` is typed: the word as the name
// question keeps it, upper-cased.  This function can't fail, but for
// memory.
std::string wanted_name(const char* name);
