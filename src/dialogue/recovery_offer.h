// What the interactive program says and asks about unsaved work that an
// earlier run kept (recovery/recovery.h).  Every text goes to standard
// output, as the menu's texts do.
#pragma once

#include "blocks/block.h"
#include "recovery/recovery.h"

// What the offer came to.
struct recovery_taken {
    bool taken;                // the blocks were taken as unsaved changes
    block_pool pool;           // where they come from; the caller's from then on
    block* list;               // their first record
    char name[FILE_PATH_SIZE]; // the recovery file they came from, removed only after a save
    bool whole;                // it was read in full, so that giving the blocks up may remove it
};

// Tells of every recovery of the data file at `place` that stands for
// another version of it (kept, never offered, with how to open one), then
// offers the one of its version, if any: taken (Y), it is read by the data
// file's loader, its problems told; refused (N), it is removed; left when
// input ends.  Fills `*out`.  This function can't fail, but for memory.
void offer_recovery(const recovery_place* place, recovery_taken* out);
