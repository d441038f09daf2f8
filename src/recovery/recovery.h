// Unsaved work kept when a run is ended from outside (a closed terminal,
// SIGTERM, Ctrl-C): the records go to FILE.recover beside the data file,
// never over it, readable by the owner alone, in the data file's own
// format; the next run on that file offers to take them.  The menu program
// and the full-screen editor read each other's recovery files.
#pragma once

#include "blocks/block.h"
#include "platform/files.h"

// The recovery file of the data file `path`: `path` with ".recover"
// appended.  `out` holds FILE_PATH_SIZE bytes.  This function can't fail.
void recovery_name(const char* path, char* out);

// Writes the list that starts at `first` to the recovery file of `path`,
// replacing an older one, with the permission bits 0600; never through a
// symbolic link.  Returns false when it could not be written whole (then
// no recovery file is left).
bool write_recovery(const char* path, const block* first);

// True when the data file `path` has a recovery file.  This function can't
// fail.
bool recovery_exists(const char* path);

// Reads the recovery file of `path` into a new list from `pool` and
// returns its first record; `*read` turns false when it could not be read
// in full (the list then holds what was read).
block* read_recovery(const char* path, block_pool* pool, bool* read);

// Removes the recovery file of `path`, if any.  This function can't fail.
void remove_recovery(const char* path);
