// The labelled drawing of a block: the diagram's tracks as vector lines on
// the diagram's own coordinates (geometry.h), scaled for print with a
// margin, a gap and a tick where a record meets another so that each is
// its own segment, and a label on every track (signalling and speed, and
// under ABS the direction of traffic as arrows), on the block (its name,
// length and unit) and on each structure part (its side and length).
// Labels are placed where they cross no line and no other label.
#pragma once

#include <string>
#include <vector>

#include "blocks/block.h"
#include "diagram/geometry.h"

// Drawing units a screen pixel is.
inline constexpr double DRAWING_SCALE = 4.0;
// The labels' font size, in drawing units; a label's box is its text's
// width at 0.6 of that a character, and the size high.
inline constexpr double LABEL_SIZE = 14.0;

struct drawing_line {
    double x1, y1, x2, y2;
};

// A label and the box it takes: left, top, width and height.
struct drawing_label {
    std::string text; // UTF-8
    double x, y, width, height;
    enum kind { TRACK, RECORD } what;
};

struct labelled_drawing {
    std::string name;                // the block's name, as the file holds it
    double width, height;            // the whole drawing, margin included
    std::vector<drawing_line> lines; // tracks and ticks
    std::vector<drawing_label> labels;
};

// The text of a track's label: "CTC 40", or "ABS 25" and its direction's
// arrows (through track: "→", "←", "↔"; side tracks: "↓", "↑", "↕").  This
// function can't fail, but for memory.
std::string track_label(bool through, int signal, int speed, int direction);

// The labelled drawing of `found` with its structure parts, found as the
// Display choice finds them.  This function can't fail, but for memory.
labelled_drawing draw_labelled(const block* found);

// The labelled drawing of the records `given` (`count` of them, the block
// first), as `diagram_placements` places them.  This function can't fail,
// but for memory.
labelled_drawing draw_labelled_placed(const placed_record* given, int count);

// The drawing as one standalone SVG document, black on white, no external
// resources; `title` names it.  This function can't fail, but for memory.
std::string labelled_svg(const labelled_drawing& drawing);

// True when the segment crosses the box (left, top, width, height) grown by
// `room` on every side.  This function can't fail.
bool line_meets_box(const drawing_line& line, double x, double y, double width, double height, double room);
