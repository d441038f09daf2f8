// What the sequential and the parallel load share: the state of one load,
// the steps both take (load_steps.cpp), and the parallel scan the
// sequential load hands the file's runs of usual lines to.  For the data
// file layer only.
#pragma once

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
