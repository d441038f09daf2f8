// Files a command writes besides the data file (a book, an export to a
// name): made as the data file is saved, a new file in the target's folder,
// synced and renamed over the name, so that the old file stays whole until
// the new one is complete; never through a link, never into anything but a
// regular file, never over the data file itself.
#pragma once

#include <cstdio>

#include "platform/files.h"

// An output file being written.
struct output_file {
    file_replacement replacement;
};

// Begins writing the file `path`.  Refuses, with the reason: an empty
// name, the data file itself (the file of `protect`, by identity, whatever
// the name; null for none), and anything at the name that is not a
// regular file (a symbolic link, a folder, a FIFO, a device).  A file
// written over keeps its owner, group and permission bits; a new one takes
// those of the data file (`protect`) but for the execute bits, within the
// umask, or without a data file what any new file gets.  Returns the
// stream the contents go to, which `output_finish` or `output_abandon`
// closes; null with `*failure` filled, nothing made.
std::FILE* output_begin(const char* path, const file_state* protect, output_file* out, file_failure* failure);

// Puts the complete file in place of the old one.  Returns false with
// `*failure` filled (a write that failed, a full disk), the old file then
// as it was and the new one gone.
bool output_finish(output_file* out, file_failure* failure);

// Gives the new file up: the old one stays as it was.  This function can't
// fail.
void output_abandon(output_file* out);
