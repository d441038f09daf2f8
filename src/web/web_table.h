// The table of a session's records as the browser pages through it: the
// rows of `list`, each block with its parts beneath it, in the records'
// order or sorted by one column, and cut to the blocks whose name holds a
// typed text.  The order is worked out once for a version of the records
// and kept, so that paging costs only the rows of a page.
#pragma once

#include <string>
#include <vector>

#include "session/session.h"

// How the rows are shown.
struct table_view {
    int column = -1;         // the column sorted by (0 the name, as `table_header` counts), or -1
    bool descending = false; // the sort the other way round
    std::string filter;      // only the blocks whose name holds this (in any case), as the data file's bytes
};

// The order of the rows for `view` of the records as they were at
// `version`: the places of the records, each block followed by its
// parts.  `whole` when the view is the records' own order, which needs no
// list.
struct table_order {
    long version = -1;
    table_view view;
    bool whole = false;
    std::vector<long> places;
};

// Brings `*order` up to `view` of the session's records at `version`,
// working it out again only when either changed: a sort by a column keeps
// the blocks of equal cells in their order, and puts a block's parts
// beneath it whatever their own cells.  This function can't fail, but
// for memory.
void update_table_order(const edit_session* session, long version, const table_view& view,
                        table_order* order);

// The number of rows `order` shows.  This function can't fail.
long table_order_rows(const edit_session* session, const table_order& order);

// The place of the record of row `row` (from 0) of `order`.  The caller
// keeps `row` in range.  This function can't fail.
long table_order_place(const table_order& order, long row);
