// `railblocks list`: the records of a data file as a table.
#pragma once

#include <cstdio>

#include <string>
#include <vector>

#include "blocks/block.h"
#include "blocks/relation.h"
#include "services/common.h"

// Hands the table of the list that starts at `first` to `sink`, a piece
// of a megabyte or so at a time: a header line, then one line per record in
// list order, in aligned columns (name, length, unit, through track, the
// sides something adjoins, the side tracks that exist); a structure part is
// indented and named by its side.  Names and units show control characters
// as '?'.  With `bold`, the header is written in bold (for a terminal).
// Returns false when the sink stopped it.  This function can't fail, but
// for memory.
bool write_block_table(const block* first, bool bold, const text_sink& sink);

// The table's header cells, and the cells of the row of a record in its
// role: the name (a part as its side, indented), the length, the unit, the
// through track, the sides something adjoins and the side tracks.  Names
// show control characters as '?'.  These functions can't fail, but for
// memory.
std::vector<std::string> table_header();
std::vector<std::string> table_row(const record_role& role);
