// An edit session: the data file, its records as they stand, the cursor,
// and the undo and redo history.  No terminal here: a front end shows a
// session and changes it through the functions below, each the same edit a
// command line makes.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "blocks/relation.h"
#include "edits/edits.h"
#include "edits/list_index.h"
#include "recovery/recovery.h"
#include "services/check.h"
#include "services/common.h"
#include "session/edit_lines.h"

// An edit of the history, with the command lines that make and undo it.
struct made_edit {
    edit change;
    edit_lines lines;
    std::string
        described; // what it is in a few words, where `describe_edit` cannot tell ("the import of t.csv")
};

// What `made` is in a few words: "the change to MAIN" (describe_edit's),
// or what it was made as.  This function can't fail, but for memory.
std::string made_edit_words(const made_edit& made);

// What a front end opens a session for.
// An edit made and saved at once (a command) needs neither a place for
// unsaved work nor an index of the records' roles.
struct open_options {
    command_use use = command_use::CREATES; // WRITES: a missing file is not made
    bool keeps_unsaved_work = true;         // finds where unsaved work would be kept
    bool indexed = true;                    // keeps every record's role, for moving among them
};

struct edit_session {
    std::string path;              // the data file as given
    command_file file;             // loaded and locked from start to end
    bool indexed;                  // as the session was opened
    list_index index;              // every record's role, and the names in use; empty unless `indexed`
    std::vector<made_edit> undo;   // made edits, the last last
    std::vector<made_edit> redo;   // undone edits, the last undone last
    std::FILE* log;                // where each edit's command line is appended, or null
    std::string log_name;          // its name, for a message
    bool log_made;                 // the session made the log (it did not exist before)
    long cursor;                   // the record under the cursor, from 0
    long top;                      // the first record shown
    int first_column;              // the first of the table's scrolling columns shown, from 1
    bool modified;                 // the records differ from the file's as loaded or saved last
    long saved_depth;              // the count of `undo` at which they were the file's; -1 once out of reach
    std::string message;           // one line for the user, shown until the next key
    std::string search;            // the last name searched for
    bool keeps_unsaved_work;       // as the session was opened
    recovery_place recovery;       // where unsaved work would go, for the version loaded or saved last
    bool recovery_placed;          // `recovery` could be found
    file_failure recovery_failure; // else why not
    std::string taken_recovery;    // the recovery taken, removed once its blocks are saved
    bool taken_recovery_whole;     // it was read in full: removed too when they are given up
    bool ascii_terminal;           // the terminal's character set is not UTF-8: pictures in ASCII
};

// Opens and loads `path` under the run's lock, as `options` say, and finds
// where its unsaved work would be kept; what the load left unread, or that
// no such place was found, is in `session->message`.  Returns false, nothing
// held, with `*outcome` (when given) saying why the file could not be
// opened or read in full.
bool session_open(edit_session* session, const char* path, const open_options& options = {},
                  open_outcome* outcome = nullptr);

// The same for the data file `opened`, which a front end opened under the
// run's lock with its own questions (the menu program): loads it into the
// session, which owns it from now on.  A load read only in part is in
// `session->file.file.loaded` for the front end to judge (no save goes
// over such a file).  This function can't fail, but for memory.
void session_adopt(edit_session* session, const char* path, const data_file& opened,
                   const open_options& options = {});

// Releases the records, the log and the lock.  This function can't fail.
void session_close(edit_session* session);

// The number of records.  This function can't fail.
long session_records(const edit_session* session);

// Makes the planned edit: returns true, the edit kept for undo and the
// redo history cleared, and `lines.made` appended to the log; or false
// with `session->message` saying why (the plan's refusal, or memory).
// `described`, when not empty, is what undo and redo call it.
bool session_make(edit_session* session, const edit_plan& plan, const edit_lines& lines = {},
                  const std::string& described = "");

// Undoes the last edit, or redoes the last undone one, saying which in
// `session->message` ("undone: the change to MAIN"), and appends the
// command line that undoes or redoes it to the log (a comment where none
// does); undoing back to the records as saved leaves the session
// unmodified.  Returns false with a message when there is none.
bool session_undo(edit_session* session);
bool session_redo(edit_session* session);

// Saves the records by the safe save into the file opened, whatever a
// link at its name points at by now, keeping the lock on the file saved;
// a recovery taken is removed once saved.  Says how it went in
// `session->message` (`describe_save`'s words after "saved X"), and in
// `*outcome` when given.  Returns false when it failed.
bool session_save(edit_session* session, save_outcome* outcome = nullptr);

// The user gives the unsaved changes up (quits without saving them): a
// recovery taken and read in full goes with them; one read only in part
// stays, the one copy of what could not be read.  This function can't
// fail.
void session_discard(edit_session* session);

// How a copy of the records to a file of another name went.
enum class copy_outcome {
    WRITTEN,
    THERE_ALREADY, // a file of the name is there, and `over` was not given
    FAILED,        // the reason in the session's message
};

// Writes the records as they stand to the file `name`, as every output is
// written (a new file put in place whole, never through a link, never over
// the data file itself), and only over a file already there when `over`;
// the data file and what is unsaved stay as they were.  Says how it went
// in `session->message`.
copy_outcome session_write_copy(edit_session* session, const char* name, bool over);

// The problems `check` would find in the session's records once saved,
// unsaved ones too, as `check_records` finds them.  This function can't
// fail, but for memory.
std::vector<file_problem> session_check(const edit_session* session);

// Writes the records to the new file `name` as `session_write_copy` does
// (over a file there only when `over`), then edits that file instead: its
// lock taken, the file opened before released as it was saved last, the
// records saved as they stand.  Says how it went in `session->message`;
// unless WRITTEN, the file opened is still the one edited.
copy_outcome session_save_as(edit_session* session, const char* name, bool over);

// Moves the cursor to `row` (kept within the records).  This function
// can't fail.
void session_move_to(edit_session* session, long row);

// The record under the cursor as an edit names it.
struct cursor_target {
    const block* record; // the record itself
    const block* owner;  // its block: the record for a block
    std::string name;    // the block's name
    long place;          // the block's place
    int side;            // -1 for a block, else the side whose part the record is
};

// The record under the cursor in `*target`, in an indexed session.
// Returns false, `*target` untouched, when there are no records.  This function can't fail, but
// for memory.
bool session_target(const edit_session* session, cursor_target* target);

// The same for the record at `row` (from 0).  Returns false, `*target`
// untouched, when there is no such row.
bool session_target_at(const edit_session* session, long row, cursor_target* target);

// Moves the cursor to the next block after it (with `backwards`, before
// it) whose name holds `text` (in any case), wrapping round; never to a
// structure part, which carries its block's name; in an indexed session.
// Returns false when no block's name holds it.
bool session_find(edit_session* session, const std::string& text, bool backwards = false);

// Takes `records` (from `pool`, which the session owns from now on), read
// from the recovery file `name` (`whole`: in full), as unsaved changes in
// place of the session's: a fresh history, and the data file as it stands
// to be kept as .bak at the save.  This function can't fail.
void session_take_records(edit_session* session, block_pool pool, block* records, const std::string& name,
                          bool whole);

// The records were changed by the front end itself, not by an edit (the
// menu program's dialogues): unsaved, and no undo leads back to the file's
// records.  This function can't fail.
void session_changed_outside(edit_session* session);

// Keeps the records as they stand as unsaved work where the next run on
// the file finds it.  Returns false when no place was found or it could
// not be written, `session->recovery_failure` saying why
// (`recovery_failure_text` words it).
bool session_keep_unsaved(edit_session* session);

// Takes the records of the recovery file `name` as unsaved changes, the
// data file as it stands to be kept as .bak at the save.  Returns false,
// nothing changed, with the reason in `session->message`, when it cannot be
// read in full; a load that lost lines says so there too.
bool session_take_recovery(edit_session* session, const std::string& name);
