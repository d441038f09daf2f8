// What the interactive program tells the user about its data file: a file
// that cannot be opened, a load that lost something, a save and its backup.
// Every message goes to standard output, as the menu's texts do.
#pragma once

#include <cstdio>

#include "datafile/datafile.h"

// Opens the data file `name` (as `ask_file_name` left it) for reading,
// locked for this run, and fills `file`; returns its stream, which `file`
// holds and the caller closes at the end of the run.  Only a file that does
// not exist is created, empty.  A file that exists but cannot be read, is
// not a regular file, is in use by another run, or that cannot be created,
// is never touched: the function writes "\n\aError: " with the file's name
// and the reason, pauses, and returns null.
std::FILE* open_data_file(const char* name, data_file* file);

// Tells the user, after loading the file `name`, what the load lost, and
// pauses: a warning when lines were not read in full or text after the end
// mark was not read, an error when memory ran out or a read failed.  Writes
// nothing for a faithful load.  Returns true when it wrote something.
bool tell_load_problems(const char* name, const load_report* report);

// Replaces the data file `name` with the list that starts at `first`: the
// list is written to a new file in the same folder, flushed to disk, and
// renamed over the old one, which keeps its owner, group and permission
// bits; a symbolic link has its target replaced.  When the load of `file`
// was not faithful, or another program changed the file since it was read,
// the file on disk is first kept as `name` + ".bak" and a line says so.
// Returns 1.  Refuses a file that was read only in part or is read-only,
// and on any failure leaves the old file byte for byte as it was: writes
// "\n\aError: " with the reason and returns 0.  `file->stream` stays open;
// `steps`, when not null, notes what the save did.
int save_blocks(const char* name, data_file* file, const block* first, save_steps* steps = nullptr);

// Tells what `save_blocks` tells of a save of the data file `name` that
// returned `saved` with `*outcome_of`: the reason it failed, or the backup
// kept and the file's other names.  This function can't fail.
void tell_save_outcome(const char* name, int saved, const save_outcome* outcome_of);
