// Where the diagram puts things, in the 320 x 200 screen's pixels: one
// place for the coordinates the screen diagram, the labelled drawing and
// the book all use.
//
// A record is drawn with the left end of its through track at a point:
// the through track runs 100 pixels to the right; the cross track stands
// upright at its middle, 25 pixels up and down; each turnout runs from an
// end of the through track to the point 25 pixels above or below its
// middle.  The block stands at row 110, column 100; its parts at its left
// (column 0), right (200), top (row 60) and bottom (row 160).
#pragma once

#include "blocks/block.h"
#include "blocks/tracks.h"

// One straight track, both ends included.
struct track_line {
    track_kind kind;
    int row1;
    int column1;
    int row2;
    int column2;
};

// The tracks of `record` drawn with its through track's left end at `row`,
// `column`: the through track, then the side tracks that exist.  Fills
// `out` and returns how many.  This function can't fail.
int record_lines(const block* record, int row, int column, track_line out[TRACK_COUNT]);

// A record of the diagram and where it stands.
struct placed_record {
    const block* record;
    int side; // -1: the block; else the side whose structure part it is
    int row;
    int column;
};

// The block `found` and, for each side whose flag is set, the next record
// named like it (searching forwards from the record placed last), stopping
// at the first side it cannot find, as the Display choice finds them.
// Fills `out` and returns how many (1 to 5).  This function can't fail.
int diagram_placements(const block* found, placed_record out[5]);

// The same with the parts already found (`parts[side]`, null for none), as
// the block-and-part relation finds them, so that no search is made.  This
// function can't fail.
int placements_with_parts(const block* found, const block* const parts[4], placed_record out[5]);
