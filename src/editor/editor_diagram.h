// The editor's diagram pane: the block under the cursor with its
// structure parts, as the Display choice places them, scaled to fill the
// pane, each record set apart from the next by a gap where they meet, and
// the cells that show the record under the cursor (or, in a form, the
// track being edited) told apart.  No terminal here: the view shows it.
#pragma once

#include <cstddef>
#include <vector>

#include "blocks/block.h"

// The most cells a pane holds: its dots are the 320 x 200 picture's.
inline constexpr int PANE_MOST_ROWS = 50;
inline constexpr int PANE_MOST_COLUMNS = 160;

struct pane_picture {
    int rows;
    int columns;
    std::vector<unsigned> masks; // each cell's braille dots (0 to 255), row by row
    std::vector<bool> marked;    // the cell shows the marked record, or its marked track
    double scale;                // dots a pixel of the diagram's coordinates
};

// The place of the cell at `row`, `column` in a pane's masks and marks.
// This function can't fail.
inline std::size_t pane_cell(const pane_picture& pane, int row, int column)
{
    return static_cast<std::size_t>(row) * static_cast<std::size_t>(pane.columns) +
           static_cast<std::size_t>(column);
}

// The pane of `rows` x `columns` cells (kept within the most a pane
// holds) for the block `owner`; `marked` is the record among its own or its
// parts' to tell apart, or null, and `marked_track` the track of it to tell
// apart alone (a track_kind), or -1 for the whole record.  This function
// can't fail, but for memory.
pane_picture draw_pane(const block* owner, const block* marked, int marked_track, int rows, int columns);

// How large `draw_pane` would draw in a pane of `rows` x `columns` cells,
// in dots a pixel, so that a layout can pick the larger pane.  This
// function can't fail.
double pane_scale(int rows, int columns);
