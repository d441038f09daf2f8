// A picture as a vector document, pixel for pixel.
#pragma once

#include <string>

#include "picture/picture.h"

// The picture as a standalone SVG document of 320 x 200 units, black on
// white, with `name` (a record's name, Latin-1) as its title and the
// heading on the drawing, every run of lit pixels in a row one rectangle
// of height 1.  This function can't fail, but for memory.
std::string picture_svg(const video_frame* frame, const char* name);
