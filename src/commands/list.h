// `railblocks list`: the records of a data file as a table.
#pragma once

#include <cstdio>

#include "blocks/block.h"

// Writes the table of the list that starts at `first` to `out`: a header
// line, then one line per record in list order, in aligned columns (name,
// length, unit, through track, the sides something adjoins, the side tracks
// that exist); a structure part is indented and named by its side.  Names
// and units show control characters as '?'.  With `bold`, the header is
// written in bold (for a terminal).  This function can't fail.
void write_block_table(std::FILE* out, const block* first, bool bold);

// The command: lists the data file `path`.  Returns the exit status: 0, or
// 2 when the file cannot be read (said on standard error).
int list_command(const char* path);
