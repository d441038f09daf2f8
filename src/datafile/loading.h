// What the sequential and the parallel load share: the state of one load,
// the steps both take (load_steps.cpp), and the parallel scan the
// sequential load hands the file's runs of usual lines to.  For the data
// file layer only.
#pragma once

#include <cstdint>

#include "datafile/datafile.h"

// Everything one load holds while it reads the file.
struct loading {
    block_pool* pool;
    line_observer observer;
    void* context;
    load_report found;
    block_chain list;
    data_lines lines;
};

// Tells the observer, if any, of the usual line `line` and its record.
// This function can't fail.
void tell_usual(loading* load, long line, const block* record);

// Adds the record of a usual line, the line just counted.  Returns false
// when no memory was left for it (the load is then cut short).
bool add_usual(loading* load, const block* scanned);

// Reads the next line, usual or not, into the list.  Returns false at the
// end of the file and when the load is cut short (memory ran out: the
// pool's message has been written, `found.complete` is 0).
bool load_line(loading* load);

// The usual lines of one part of the file, as a thread scanned them.
struct scan_part {
    const char* from;    // a line start
    const char* to;      // no line that starts here or later is scanned
    block_chunk* chunk;  // the part's own chunk of `records`; null when they are in room of another's
    block* records;      // room for `room` records, filled with those scanned, linked in file order
    std::size_t room;    // how many records `records` has room for
    std::size_t count;   // usual lines scanned from `from` on
    const char* stopped; // where scanning stopped: `to`, or a line that is not usual
};

// The lines that start from `from` up to `to` (a line start), at most.
// This function can't fail.
std::size_t lines_starting(const char* from, const char* to);

// Scans the usual lines from `part->from` into `part->records`, as far as
// they are usual, start before `part->to` and have room, and sets `count`
// and `stopped`.  USUAL_LINE_WINDOW bytes after each line start must be
// readable.  May be called on any thread.  This function can't fail.
void scan_lines_into(scan_part* part);

// Scans as `scan_lines_into` does into a chunk of the part's own, made with
// room for every line that starts in it.  Without memory for the chunk,
// `chunk` is null and no line is scanned.  This function can't fail.
void scan_part_lines(scan_part* part);

// Hands the chunk of `part`, if any, to the pool and its records, one line
// each, to the end of the list, telling the observer of each.  This
// function can't fail.
void add_part(loading* load, scan_part* part);

// Releases the chunk of a part that is not taken.  This function can't
// fail.
void drop_part(scan_part* part);

// The bytes of a file `load_stretches` has a thread read and scan at a
// time: few enough to stay in its processor's cache from the read to the
// scan.  (The fuzz build lowers it, so that its small inputs are read in
// stretches too.)
#if defined(RAILBLOCKS_PARALLEL_STRETCH)
inline constexpr std::int64_t LOAD_STRETCH_BYTES = RAILBLOCKS_PARALLEL_STRETCH;
#else
inline constexpr std::int64_t LOAD_STRETCH_BYTES = std::int64_t{1} << 19;
#endif

// When the reader has read nothing yet and its stream is a regular file
// that can be read at any place, large enough to share out, scans the usual
// lines of the file side by side, each thread reading stretches of it of
// its own, as far as they are all usual (the hash, when the reader takes
// one, taken of the bytes in file order), and moves the reader past them:
// the rest is read line by line.  Returns false, having read nothing, where
// the file cannot be read so.  This function can't fail otherwise: a
// stretch that cannot be read or has no room for its records is left to
// the reader, which tells why.
bool load_stretches(loading* load);

struct scan_helper;

// The helper threads of one load, started when its file first fills the
// read buffer.  A zeroed `scan_helpers` has none yet.
struct scan_helpers {
    scan_helper* helpers; // null: none
    int count;
    bool tried;
    bool given_up; // a line of another shape was met: no more parallel scans
};

// Scans side by side the usual lines at the start of what the reader
// holds, when it holds enough to be worth it, starting the helpers the
// first time, and moves past the lines taken.  Returns false when the load
// is cut short.
bool load_in_parallel(loading* load, scan_helpers* team);

// Ends and releases the helpers of `team`.  This function can't fail.
void stop_helpers(scan_helpers* team);
