// `railblocks draw`: the diagram of a block, as text or as SVG.
#pragma once

#include <string>

#include "blocks/block.h"
#include "platform/terminal.h"

// The screen as braille text: 80 x 25 cells of 4 x 8 pixels (with `fine`,
// 160 x 50 cells, a dot a pixel), one line a row, blank cells as spaces,
// trailing spaces left out; with `ascii`, each cell one printable ASCII
// character by which quarters of it hold dots.  This function can't fail,
// but for memory.
std::string picture_text(const video_frame* frame, bool fine, bool ascii = false);

// The screen as a standalone SVG document of 320 x 200 units, black on
// white, with `name` as its title and the heading on the drawing, every
// run of lit pixels in a row one rectangle of height 1.  This function
// can't fail, but for memory.
std::string picture_svg(const video_frame* frame, const char* name);

// The command: draws the first block named `name` (upper-cased and cut as
// the name question does) of the data file `path`: as braille text (in
// printable ASCII on a terminal whose character set is not UTF-8), or as
// SVG, with `labels` the labelled drawing.  Returns the exit
// status: 0, 1 when no block has that name, 2 when the file cannot be read.
int draw_command(const char* name, const char* path, bool svg, bool fine, bool labels = false);
