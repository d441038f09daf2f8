// Unsaved work kept when a run is ended from outside (a closed terminal,
// SIGTERM, Ctrl-C).  The records go to a file in the user's own state
// folder (`file_state_folder`), out of every other user's reach, never
// beside the data file and never over it, in the data file's own format.
// Its name comes from the data file's real path, its identity (device and
// inode, which a rename or another hard link leaves as they are) and the
// version of the data file the work was made on (size, modification time
// and a hash of its bytes), so that the next run on that file, under any
// of its names, offers it only while the data file is still that version;
// a recovery of another version is kept and named, never put over newer
// data, and opens as a data file of its own (`railblocks edit NAME`).  The menu program and the
// full-screen editor read each other's recovery files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "blocks/block.h"
#include "datafile/datafile.h"
#include "platform/files.h"

// The largest recovery file read: far beyond any layout, so that nothing
// the size of a disk is ever read as one.
inline constexpr std::int64_t RECOVERY_LARGEST = std::int64_t{4} << 30;

// Where the unsaved work of one data file goes.
struct recovery_place {
    char folder[FILE_PATH_SIZE];   // the state folder, or the place tried
    char former[FILE_PATH_SIZE];   // how the names of the recoveries made under its real path begin
    char identity[FILE_PATH_SIZE]; // what the names of the recoveries of this very file hold before their
                                   // version
    char
        version[FILE_PATH_SIZE]; // how the name of its recovery of this version ends, whatever it begins with
    char name[FILE_PATH_SIZE];   // the recovery of this version, with its folder
};

// The place of the unsaved work of the data file `path` (which exists) in
// its version `version`.  `content` is the hash of the version's bytes
// (text/content_hash.h) as a load that read them all learnt it, or null to
// read them for it.  Returns false with `*failure` filled when the state
// folder cannot be made (`place->folder` names the place tried) or the data
// file's real path cannot be learnt.
bool recovery_place_of(const char* path, const file_identity* version, const std::uint64_t* content,
                       recovery_place* place, file_failure* failure);

// Writes the list that starts at `first` as the recovery `place->name`,
// owner-only, as a new file put in place whole (one of the same version is
// replaced; no other file is ever opened).  Returns false with `*failure`
// filled when it could not be written whole; nothing is left then.
bool write_recovery(const recovery_place* place, const block* first, file_failure* failure);

// The recoveries of a data file that stand in the state folder, by their
// full names.
struct recovery_found {
    std::string current;            // the one of this version, or empty
    std::vector<std::string> other; // those of other versions, never offered
};

// Looks for them.  This function can't fail, but for memory.
recovery_found find_recoveries(const recovery_place* place);

// Every recovery in the user's state folder, of any data file, by full
// name, sorted, with the folder in `*folder`.  Returns false with
// `*failure` filled when the state folder cannot be made (`*folder` the
// place tried).
bool list_recoveries(std::vector<std::string>* names, std::string* folder, file_failure* failure);

// Reads the recovery file `name` through the data file's own loader into a
// new list from `pool`: `*first` its first record, `*report` what the load
// found.  Only a regular file of this user's own, of at most
// RECOVERY_LARGEST bytes, is read, never through a link and never waiting.
// Returns false with `*failure` filled when it cannot be opened; true
// otherwise (`report->complete` tells whether all of it was read).
bool read_recovery(const char* name, block_pool* pool, block** first, load_report* report,
                   file_failure* failure);

// Removes the recovery file `name`, if any.  This function can't fail.
void remove_recovery(const char* name);

// What a run says on standard error when its unsaved work could not be
// kept: "unsaved work could not be kept in PLACE: REASON".  This function
// can't fail, but for memory.
std::string recovery_failure_text(const recovery_place* place, const file_failure* failure);

// What a run says at its start when no place for unsaved work could be
// found, so that the user knows before any work is at stake: "warning: no
// unsaved work can be kept in PLACE: REASON".  This function can't fail,
// but for memory.
std::string recovery_unplaced_text(const recovery_place* place, const file_failure* failure);
