// `railblocks draw`: the diagram of a block, as text or as SVG.
#pragma once

#include "blocks/block.h"

// The command: draws the first block named `name` (upper-cased and cut as
// the name question does) of the data file `path`: as braille text (in
// printable ASCII on a terminal whose character set is not UTF-8), or as
// SVG, with `labels` the labelled drawing.  Returns the exit
// status: 0, 1 when no block has that name, 2 when the file cannot be read.
int draw_command(const char* name, const char* path, bool svg, bool fine, bool labels = false);
