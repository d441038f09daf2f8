// The commands that find and take unsaved work a run kept (`railblocks
// recover`): the recoveries in the user's state folder, and the one way a
// recovery becomes a data file's records without an editor.
#pragma once

// Writes a line for each recovery in the user's state folder: its name,
// how many records it holds and when it was kept ("NAME: 12 records, kept
// 2027-01-03 15:40 UTC"), and what could not be read of a damaged one; or
// that none is kept.  Returns the exit status: 0, or 2 when the state
// folder cannot be found (said on standard error).
int recover_list_command();

// Puts the records of the recovery `recovery` (a recovery file of the
// user's state folder, as the list names it) into the data file `path`
// (created when missing) by the safe save, the file as it stands kept as
// .bak, and removes the recovery once saved.  A recovery that cannot be
// read in full, or any file that is no recovery of the state folder, is
// refused and left as it is.  Returns the exit status: 0 done, 2 refused or
// not saved (said on standard error).
int recover_command(const char* recovery, const char* path);
