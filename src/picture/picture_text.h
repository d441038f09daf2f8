// A picture as text, a terminal cell a character, for `draw` on a terminal
// or into a file.
#pragma once

#include <string>

#include "picture/picture.h"

// The picture as braille text: 80 x 25 cells of 4 x 8 pixels (with `fine`,
// 160 x 50 cells, a dot a pixel), one line a row, blank cells as spaces,
// trailing spaces left out; with `ascii`, each cell one printable ASCII
// character by which quarters of it hold dots.  This function can't fail,
// but for memory.
std::string picture_text(const video_frame* frame, bool fine, bool ascii = false);
