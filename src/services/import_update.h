// `import --update`: the blocks of a table merged into a data file's
// records, each by the edits `set` and `add` make, so that a table of some
// blocks changes those and adds new ones without removing any.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "blocks/block.h"

// What an update did, a block at a time.
struct update_counts {
    long changed;   // blocks whose records the table changed
    long added;     // blocks the list did not have
    long unchanged; // blocks the table gave as they stood
};

// Merges the blocks of the list `taken` (as `import_records` read them
// under the typing rules, `given` the fields each record's row gave) into
// the list at `*first`, its records from `pool`: a block of a name the list
// has gets the values its row gave (as `set` takes them, a field left out
// left as it was), and each of its parts too, a part it lacks added on its
// side; a block of a new name is added at the end with its parts; nothing
// is removed.
// Returns true with `*counts` filled, or false with the list as it was and
// `*refusal` naming the block and why ("block MAIN: ...").  This function
// can't fail, but for memory.
bool update_records(block** first, block_pool* pool, const block* taken,
                    const std::vector<std::uint32_t>& given, update_counts* counts, std::string* refusal);
