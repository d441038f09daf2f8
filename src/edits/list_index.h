// A list's roles by place and its names by count, kept beside the list by
// a caller that edits it often (the editor), so that finding a record and
// keeping up with an edit cost time in what they touch, not in the length
// of the list.
//
// The roles are kept in runs of at most a few thousand, each row holding
// its block and parts as offsets from its own place: an edit that changes
// the number of records moves the rows of one run and the start of each
// later run, never every row behind it.  Offsets stay true across such an
// edit only while every block's parts stand right behind it in side order
// (the list is tidy, as every edit leaves a block); a list that is not
// tidy is indexed afresh after each edit that changes its relation.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "blocks/relation.h"
#include "edits/edits.h"
#include "edits/name_tally.h"

// One record's role, by offsets from its own place.
struct index_row {
    const block* record;
    std::int8_t side;          // -1 for a block
    std::int8_t missing_side;  // a block's first side without its part, else -1
    std::int32_t owner_offset; // a part's block, as a place before its own; 0 for a block
    std::int32_t
        part_offsets[SIDE_COUNT]; // a block's part of each side, as a place after its own; 0 for none
};

struct list_index {
    std::vector<std::vector<index_row>> runs; // the rows in list order, a run at a time
    std::vector<long> starts;                 // the place of each run's first row
    long count;                               // the rows of all runs
    name_tally names;                         // how many records bear each name
    long untidy;                              // blocks that miss a part or whose parts stand apart
};

// The index of the list that starts at `first`, in time and memory in
// proportion to its records.  This function can't fail, but for memory.
list_index index_list(const block* first);

// The number of records.  This function can't fail.
long index_count(const list_index& index);

// The role of the record at `place` (0 to index_count - 1), its places
// counted from the list's first record, as `roles_of` gives it.  The caller
// keeps `place` in range.  This function can't fail.
record_role index_role(const list_index& index, long place);

// How many records bear `name` exactly.  This function can't fail.
long index_name_count(const list_index& index, const std::string& name);

// Keeps the index up with `change`, just made in the list that starts at
// `first`.  An edit that leaves names and side flags as they were, or that
// takes and makes whole tidy blocks in a tidy list, is followed in time
// for what it changed; any other is indexed afresh.  This function can't
// fail, but for memory.
void index_follow(list_index* index, const block* first, const edit& change);
