// `railblocks book`: a layout book to print, one self-contained HTML
// document: a head with the file and its figures, a legend, the contents,
// the problems `check` finds, the table of `list`, a section a block with
// its labelled drawing and its records' values, and for a large layout an
// index of names.  UTF-8, its styles inline, no scripts, no external
// resources; CSS for print: the file's name and date in every page's head
// and "page N of M" in its foot, no text under 8 pt, tables that fit A4
// and Letter, a block's section never split and small ones sharing a page,
// the table's header on every page.  Or the same book printed to PDF by
// headless Chromium.
#pragma once

#include <ctime>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "blocks/block.h"
#include "services/check.h"

// Lengths summed by unit.
struct book_lengths {
    double feet;
    double meters;
    double other; // in any unit but FEET and METER
};

// Through tracks counted by signalling.
struct book_signals {
    long ctc;
    long abs;
};

// The figures of the book's head: blocks and structure parts counted apart.
struct book_figures {
    long blocks;
    long parts;
    book_lengths block_length;
    book_lengths part_length;
    book_signals block_through;
    book_signals part_through;
    int lowest_speed; // of every track there is, blocks' and parts'; 0 when there is none
    int highest_speed;
};

// How the book is laid out for print.
// The page each section of a printed book begins on, by its anchor
// ("block-3"), as a first print laid it out.
using book_pages = std::map<std::string, int>;

struct book_options {
    const char* paper;       // "a4", "letter", or null for the browser's own choice
    bool in_file_order;      // the blocks in the data file's order; else by name, for looking them up
    const book_pages* pages; // when not null, the contents and the index give each block's page
};

// The figures of the list that starts at `first`.  This function can't
// fail, but for memory.
book_figures figures_of(const block* first);

// Where the book goes, a piece at a time; false when a piece could not be
// written, which ends the book there.
using book_sink = std::function<bool(const std::string&)>;

// Writes the book of the list that starts at `first` to `sink` as it is
// made, so that memory holds one block's section at a time: the head, the
// legend, the contents, the problems, a section a block (by name, or in
// the file's order as `options` say), the table of every record (a part's
// row naming its block) and the index; read from the
// data file named `name`, last changed at `modified`, with `problems` as
// `check` finds them.  Returns false when the sink refused a piece.  This
// function can't fail otherwise, but for memory.
bool write_layout_book(const book_sink& sink, const std::string& name, std::time_t modified,
                       const block* first, const std::vector<file_problem>& problems,
                       const book_options& options = {});

// The book of the list that starts at `first`, read from the data file
// named `name`, last changed at `modified`, with `problems` as `check`
// finds them.  Every name is escaped for HTML and shown as Latin-1
// characters.  This function can't fail, but for memory.
std::string layout_book(const std::string& name, std::time_t modified, const block* first,
                        const std::vector<file_problem>& problems, const book_options& options = {});

// The layouts that get an index of names besides the contents: more
// blocks than this.
inline constexpr long BOOK_INDEX_FROM = 36;
