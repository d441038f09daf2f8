// `railblocks book`: a layout book to print, one self-contained HTML
// document: a head with the file and its figures, the problems `check`
// finds, the table of `list`, and a section a block with its labelled
// drawing and its records' values.  UTF-8, its styles inline, no scripts,
// no external resources; CSS for print (page margins for A4 and Letter, a
// block's section never split, the table's header on every page).
#pragma once

#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "blocks/block.h"
#include "services/check.h"

// The figures of the book's head.
struct book_figures {
    long blocks;
    long parts;
    double feet;      // total length of the blocks in FEET
    double meters;    // and in METER
    double other;     // in any other unit
    long ctc;         // through tracks under CTC
    long abs;         // and under ABS
    int lowest_speed; // of every track there is; 0 when there is none
    int highest_speed;
};

// The figures of the list that starts at `first`.  This function can't
// fail, but for memory.
book_figures figures_of(const block* first);

// Where the book goes, a piece at a time; false when a piece could not be
// written, which ends the book there.
using book_sink = std::function<bool(const std::string&)>;

// Writes the book of the list that starts at `first` to `sink` as it is
// made, so that memory holds one block's section at a time; read from the
// data file named `name`, last changed at `modified`, with `problems` as
// `check` finds them.  Returns false when the sink refused a piece.  This
// function can't fail otherwise, but for memory.
bool write_layout_book(const book_sink& sink, const std::string& name, std::time_t modified,
                       const block* first, const std::vector<file_problem>& problems);

// The book of the list that starts at `first`, read from the data file
// named `name`, last changed at `modified`, with `problems` as `check`
// finds them.  Every name is escaped for HTML and shown as Latin-1
// characters.  This function can't fail, but for memory.
std::string layout_book(const std::string& name, std::time_t modified, const block* first,
                        const std::vector<file_problem>& problems);

// The command: the book of the data file `path` ("-": standard input), to
// `out` (standard output when null or "-"), written as the data file is
// saved: never over the data file itself, never through a link, never into
// anything but a regular file, the old book whole until the new one is.
// Returns the exit status: 0, or 2 when the file cannot be read or the
// book cannot be written (said on standard error, with the reason).
int book_command(const char* path, const char* out);
