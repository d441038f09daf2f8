// The labelled drawing of a block: the diagram's tracks as vector lines on
// the diagram's own coordinates (geometry.h), scaled for print with a
// margin, a gap and a tick where a record meets another so that each is
// its own segment, and a label on every track (signalling and speed, and
// under ABS the direction of traffic as arrows), on the block (its name,
// length and unit) and on each structure part (its side and length).
// Labels are placed where they cross no line and no other label, a track's
// label where its own track is clearly the nearest (else with a leader line
// to it), and the drawing is cut to what it holds.
#pragma once

#include <string>
#include <vector>

#include "blocks/block.h"
#include "diagram/geometry.h"

// Drawing units a screen pixel is.
inline constexpr double DRAWING_SCALE = 4.0;
// The labels' font size, in drawing units; a label's box is its text's
// width at 0.6 of that a character, and the size high.
inline constexpr double LABEL_SIZE = 23.0;
// How much nearer its own track a track's label stands than any other
// line, in drawing units, unless a leader joins it to its track.
inline constexpr double NEAREST_BY = LABEL_SIZE / 2;
// How large a drawing unit prints: the widest drawing, every side of a
// block with a part, is 170 mm wide, which A4 and Letter both hold within
// their margins, and a label then prints at 8.4 pt.
inline constexpr double DRAWING_MM_PER_UNIT = 170.0 / 1320.0;

struct drawing_line {
    double x1, y1, x2, y2;
};

// A label and the box it takes: left, top, width and height.
struct drawing_label {
    std::string text; // UTF-8
    double x, y, width, height;
    enum kind { TRACK, RECORD } what;
    int line; // for a track's label, the index of its track in `lines`; else -1
};

struct labelled_drawing {
    std::string name;                // the block's name, as the file holds it
    double width, height;            // the whole drawing, margin included
    std::vector<drawing_line> lines; // tracks and ticks
    std::vector<drawing_label> labels;
    std::vector<drawing_line> leaders; // thin lines from a label to its track, where it stands apart
};

// The distance between the segment and the box (left, top, width,
// height): 0 when they meet.  This function can't fail.
double line_box_distance(const drawing_line& line, double x, double y, double width, double height);

// The arrow of direction `direction` (1 to 3) of a through track ("→",
// "←", "↔") or a side track ("↓", "↑", "↕"), in UTF-8; "" for any other.
// This function can't fail.
const char* direction_arrow(bool through, int direction);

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
