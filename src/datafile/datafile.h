// The data file: opening it, loading the block list from it and saving the
// list back, with no word to the user (the dialogue's file_messages.h says
// what happened).  The line format itself is in line_scan.h, usual_line.h
// and line_format.h.
//
// The file is text, one line per record in list order, 30 blank-separated
// fields a line, with carriage return and line feed at the end of each line
// on disk.  A run holds its data file open, and locked, from the moment it
// is opened until the run ends.
#pragma once

#include <cstdint>
#include <cstdio>

#include "blocks/block.h"
#include "datafile/line_scan.h"
#include "platform/files.h"
#include "platform/textfile.h"

// The default data file's name on disk.
inline constexpr const char* DEFAULT_DISK_NAME = "RAILDATA.DAT";

// The default data file's name as the file question's buffer holds it:
// DEFAULT_DISK_NAME with a trailing blank.
inline constexpr const char* DEFAULT_FILE_NAME = "RAILDATA.DAT ";

// What a load found.
struct load_report {
    int complete;    // 0 when memory ran out or a read failed before the end
    int read_error;  // the errno of a failed read, else 0
    long lines_lost; // lines not read exactly as they stand
    long first_lost; // the number of the first of them (from 1), else 0
    int after_mark;  // text after the end mark (Ctrl-Z) was not read
    long lines;      // lines read, blank ones included
    long mark_line;  // the line the end mark stands on, when text follows it; else 0
    int hashed; // the load was asked to hash, and read every byte of the file from the first (or a save wrote
                // them)
    std::uint64_t content; // then their hash (text/content_hash.h)
};

// True when the load lost nothing.  This function can't fail.
bool load_is_faithful(const load_report* report);

// The data file of a run.
struct data_file {
    std::FILE* stream;  // open for reading and holding the run's lock; null when none
    file_state state;   // what opening it learnt
    load_report loaded; // what loading it found
    bool keep_backup;   // the next save keeps the file on disk as .bak whatever the load found
};

// The name the file `name` (as `ask_file_name` left it) has on disk.  The
// result points into `name` or at a constant.  This function can't fail.
const char* disk_name(const char* name);

// Opens the data file at `path` for reading, locked for this run, and
// fills `file`; returns its stream, which `file` holds and the caller
// closes at the end of the run.  Only a file that does not exist is
// created, empty, and only when `create` is set.  A file that exists but
// cannot be read, is not a regular file, is in use by another run, or that
// cannot be created, is never touched: returns null with `*failure` filled.
// A `reader` takes no lock and never creates (file_open_data).
std::FILE* open_data_file_quietly(const char* path, bool create, data_file* file, file_failure* failure,
                                  bool reader = false);

// Reads the lines of a data file one at a time, each as its words.  Lives
// where the caller puts it on the heap (its reader's buffer is large); the
// stream stays the caller's.
struct data_lines {
    text_reader reader;
    line_words words;   // a line that cannot be scanned where it stands is collected here
    line_text line;     // the line just read, in the reader's buffer or in `words`
    long number;        // the line just read, from 1
    bool ended_by_feed; // the line just read ended with its line feed
    bool in_place;      // scan the usual lines where they stand (else every line word by word)
};

// Makes `lines` read `stream` from where it stands, with `hash` hashing
// what it reads.  This function can't fail.
void data_lines_start(data_lines* lines, std::FILE* stream, bool hash = false);

// Reads the next line into `lines->line`.  Returns false at the end of the
// file, at its end mark or on a read error (`lines->reader` tells which).
// This function can't fail otherwise.
bool data_lines_next(data_lines* lines);

// When the next line has the usual shape (see `scan_usual_line`), scans it
// into `record`, moves past it and returns true.  Otherwise returns false
// with `record` partly filled and nothing read: `data_lines_next` then
// reads the line.  Always false when `lines->in_place` is not set.  This
// function can't fail.
bool data_lines_take_usual(data_lines* lines, block* record);

// Reads every line of `stream` into a new block list, its records from
// `pool`, and returns its first record (null for an empty file).  A line is one
// record whatever its length; a line of nothing but white space is none.
// Fills `report` when it is not null.  When memory runs out (the message has
// been written) or a read fails, the list holds the records read before.
// A file that fills the read buffer is scanned with the help of threads
// where there are processors for them, started and ended within the call;
// the list, the report and every message are the same as without.
block* load_blocks(std::FILE* stream, block_pool* pool, load_report* report = nullptr);

// What `load_blocks` hands its observer for every line it reads: the
// line's number, its report, and the record made of it (null for a line
// that holds none).
typedef void (*line_observer)(void* context, long line, const line_report* report, const block* record);

// Loads as `load_blocks` does, and calls `observer` (with `context`) for
// every line in file order, always on the calling thread.  With `in_place` false every line takes the
// general path, word by word, which must give the very same result (the
// fuzz target compares them).  With `hash` the report has the hash of the
// file's bytes, when the load read them all from the first
// (`load_report::hashed`), for whoever would read them again only for it.
block* load_blocks_observed(std::FILE* stream, block_pool* pool, load_report* report, line_observer observer,
                            void* context, bool in_place = true, bool hash = false);

// Writes one line per record of the list that starts at `first` to `stream`,
// the lines formatted in pieces on a thread a processor
// (platform/parallel_format.h), or, without memory for those, in batches on
// this thread.  The bytes written are added to `hasher`, when not null.
// Failures show in the stream's error flag.
void write_blocks(std::FILE* stream, const block* first, content_hasher* hasher = nullptr);

// What a quiet save did.
struct save_outcome {
    file_failure failure; // why it failed (when it returned 0)
    const char* refusal;  // set when it refused before writing: "was only partly read", "is read-only"
    bool changed;         // another program changed the file since it was read
    bool backup_kept;     // the file on disk was kept as `backup`
    unsigned other_names; // the file's other names (hard links), which keep the version before the save
    char backup[FILE_PATH_SIZE];
    char folder[FILE_PATH_SIZE]; // what `failure.folder` points at, when it is set
};

// Replaces the data file at `path` with the list that starts at `first`:
// the list is written to a new file in the folder of the name fixed when
// the file was opened (a symbolic link's target then), flushed to disk, and
// renamed over that name, never through a link that was not there at load;
// it keeps the loaded file's owner, group and permission bits.  When the
// load of `file` was not faithful, `file->keep_backup` is set, or another
// program changed what stands at that name since it was read (another
// version, another file, a link, or nothing), what stands there is first
// kept, never followed through a link, as the backup (`file_backup_name`
// of the name: beside the file it keeps).  A file with other names (hard
// links) gets a new file under this name only; the others keep the old
// version, which `outcome->other_names` tells.  Writes
// nothing: fills `*outcome` and returns 1, or 0 when it refused (a file
// read only in part or read-only) or failed, the old file then left byte
// for byte as it was.  After a save `file->stream` is the run's stream on
// the file saved, still holding the run's lock, and `file->state` describes
// that file, so that a later save checks against it (null on Windows when
// the file could not be opened again after the move); `file->loaded` and
// `file->keep_backup` then ask for no backup, so that a run that saves
// twice keeps as .bak the file as it was loaded, never its own first save;
// a file whose load was hashed keeps in `file->loaded` the hash of the
// bytes saved, as a load of them would learn it (none when there was no
// memory for it); `steps`, when not null, notes what the save did.
int save_blocks_quietly(const char* path, data_file* file, const block* first, save_outcome* outcome,
                        save_steps* steps = nullptr);
