// What every command shares: opening and loading its data file the way the
// interactive program does, and telling the user on standard error.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "blocks/block.h"
#include "blocks/relation.h"
#include "datafile/datafile.h"
#include "text/convert.h"

// The data file a command works on, loaded.
struct command_file {
    const char* path; // as given, or the default file
    data_file file;   // holds the run's lock while open
    block* list;      // the records read, from `pool`
    block_pool pool;  // the command owns it
    bool from_input;  // the data file is standard input ("-")
};

// The data file a command names, or RAILDATA.DAT when it names none.
// Returns `given` itself, or a constant.  This function can't fail.
const char* data_file_path(const std::string& given);

// What a command does with its data file: reads it (no lock: another run
// may hold it, and the command reads it as last saved), or writes it
// under the run's lock, creating it when missing only with CREATES.
enum class command_use { READS, WRITES, CREATES };

// What stopped the open of a command's data file.
enum class open_fault {
    NONE,         // opened and read in full
    NOT_OPENED,   // `failure` says why
    READ_IN_PART, // `report` says why: a read failed, or memory ran out
};

struct open_outcome {
    open_fault fault;
    file_failure failure;
    load_report report;
};

// Opens and loads `path` for a command ("-": standard input, unlocked and
// read-only) as `use` says, with the same reading rules as the
// interactive program, saying nothing.  `observer`, when not null, is told
// every line as `load_blocks_observed` tells it.  Returns true with `*out`
// filled (release it with `close_command_file`; a load that lost lines is in
// `out->file.loaded`); false when the file cannot be opened or was read only
// in part, with `*outcome` saying which, and nothing held.  With `hash` the
// load hashes the file's bytes as `load_blocks_observed` does.
bool load_command_file(const char* path, command_use use, command_file* out, open_outcome* outcome,
                       line_observer observer = nullptr, void* context = nullptr, bool hash = false);

// Why `outcome` stopped the open of `path`, in one sentence.  This
// function can't fail, but for memory.
std::string describe_open(const char* path, const open_outcome* outcome);

// `load_command_file`, telling on standard error why it failed, and a
// warning when the load lost something (unless `quiet`).
bool open_command_file(const char* path, command_use use, bool quiet, command_file* out,
                       line_observer observer = nullptr, void* context = nullptr);

// Warns on standard error when the load of `path` lost something, as
// `report` says: "warning: X was not read in full: ...".  Says nothing for
// a load that lost nothing.  This function can't fail.
void warn_about_load(const char* path, const load_report* report);

// Releases the records and closes the file (releasing the lock).  This
// function can't fail.
void close_command_file(command_file* file);

// Removes the empty file the open made for a missing one, so that a run
// that saved nothing to it leaves nothing behind: only that file, the same
// by device and inode and still empty.  Before or after the close alike.
// This function can't fail.
void remove_made_file(const command_file* file);

// Writes "railblocks: ", `message` and a line feed on standard error.
// This function can't fail.
void tell(const std::string& message);

// `tell`s each of `messages` in turn.  This function can't fail.
void tell_all(const std::vector<std::string>& messages);

// Says on standard error how a command's save of `path` went, `saved`
// being what the save returned, as `describe_save` words it.  Returns the exit status: 2 for a failed save,
// else 0.  This function can't fail.
int tell_save(const char* path, int saved, const save_outcome& outcome);

// Where a command hands a long text, a piece at a time, each ending at a
// row's end.  Returns false to stop the writer (its reader has gone).
using text_sink = std::function<bool(const std::string& piece)>;

// Writes `text` to standard output and flushes it, with whatever was
// written there before.  Returns the exit status: 0, also when the reader
// of a pipe has closed it (as `head` does once it has read enough), or 2
// when it could not all be written for any other reason (said on standard
// error, with the reason).  `*reader_gone`, when given, is set when the
// reader has closed the pipe, so that a writer of many pieces can stop.
int write_output(const std::string& text, bool* reader_gone = nullptr);
