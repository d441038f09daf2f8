// How many records bear each name: a flat table of the names themselves
// (a record's name is at most 11 bytes, so a name and its count fill 16),
// made for a million records in a few hundredths of a second and changed
// a name at a time.  The standard library's map allocates a node a name,
// which costs the editor a tenth of a second more at the start of a large
// file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct tally_slot {
    char name[12];       // empty for a slot never used
    std::uint32_t count; // 0 for a name no record bears any more
};

struct name_tally {
    std::vector<tally_slot> slots; // a power of two of them, or none
    std::size_t used;              // slots holding a name, counted or not
};

// Counts `name` `by` times more (or fewer, for a negative `by`); a count
// never goes below 0.  A name longer than a record's is counted by its
// first 11 bytes.  This function can't fail, but for memory.
void tally_name(name_tally* tally, const char* name, long by);

// Counts each of the `count` names once more, as tally_name does, in less
// time for many.  This function can't fail, but for memory.
void tally_names(name_tally* tally, const char* const* names, std::size_t count);

// How many records bear `name`.  This function can't fail.
long tally_of(const name_tally& tally, const std::string& name);
