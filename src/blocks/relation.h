// How blocks and their structure parts fit together in a list: the four
// sides, the flag of a side, its opposite, and a record's role.  A part
// follows its block, carries its name, and is found as the menu's Display
// finds it: for each side whose flag the block has set, in the order left,
// right, top, bottom, the next record of the block's name after the one
// taken last.
#pragma once

#include <vector>

#include "blocks/block.h"

// The sides of a block, in the order its parts follow it.
enum block_side { SIDE_LEFT = 0, SIDE_RIGHT = 1, SIDE_TOP = 2, SIDE_BOTTOM = 3 };
inline constexpr int SIDE_COUNT = 4;

// The column (6 to 9) of the flag of `side`.  This function can't fail.
inline int side_flag_field(int side)
{
    return 6 + side;
}

// The side whose flag column `field` is, or -1 for any other column.  This
// function can't fail.
inline int side_of_flag_field(int field)
{
    return field >= side_flag_field(0) && field < side_flag_field(0) + SIDE_COUNT ? field - side_flag_field(0)
                                                                                  : -1;
}

// The side a part's back flag points at: left and right, top and bottom
// swapped.  This function can't fail.
inline int opposite_side(int side)
{
    static const int opposite[SIDE_COUNT] = {SIDE_RIGHT, SIDE_LEFT, SIDE_BOTTOM, SIDE_TOP};
    return opposite[side];
}

// "left", "right", "top" or "bottom"; "?" for anything else.  This function
// can't fail.
const char* side_name(int side);

// The side named `name` ("left", ...), or -1.  This function can't fail.
int side_of_name(const char* name);

// The flag of `side` on `record`, and the way to set it.  These functions
// can't fail.
std::int16_t side_flag(const block* record, int side);
void set_side_flag(block* record, int side, std::int16_t value);

// The structure parts of the block `found`, by side, as the Display finds
// them: for each side whose flag is set, in side order, the next record of
// its name after the part found last (the block itself at first), until
// one is missing; null for a side left unfound or unflagged.  This
// function can't fail.
void parts_of(const block* found, const block* parts[SIDE_COUNT]);

// What a record is in the layout: a block, or the structure part of one
// side of a block.
struct record_role {
    // Made unset, so that the helpers that fill a list of a million roles
    // are the first to touch its memory, not one thread clearing it.
    record_role() {} // NOLINT(modernize-use-equals-default): `= default` would clear a list's roles

    const block* record;
    int side;               // -1: a block; else the side whose structure part it is
    const block* owner;     // the part's block; null for a block
    int missing_side;       // for a block: the first side whose part is not there, else -1
    long owner_index;       // for a part: the place of its block in the list; else -1
    long parts[SIDE_COUNT]; // for a block: the place of its part of each side, or -1
};

// `record` as a block of its own: no side, no owner, no part found and
// none missing yet.  This function can't fail.
record_role lone_role(const block* record);

// A long list's roles are worked out in pieces of this many records at
// once, each piece with the blocks that begin in it.
inline constexpr long ROLES_A_PIECE = 65536;

// The role of every record of the list that starts at `first`, in list
// order: a record no earlier block takes as a part is a block, and a block
// takes its parts as the menu finds them, until one is missing.  Time and
// memory in proportion to the records (and the log of the most records of
// one name).  This function can't fail, but for memory.
std::vector<record_role> roles_of(const block* first);

// The same for the `count` records from `from` on (all of them to the end
// for -1), as if they were a list of their own: places count from `from`.
// This function can't fail, but for memory.
std::vector<record_role> roles_of_span(const block* from, long count);
