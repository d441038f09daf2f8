/*
 * Works out where a diagram's tracks and records go, and draws nothing itself. diagram_placements
 * gets the parts from parts_of and leaves flags and places to placements_with_parts, which callers
 * with known parts can use directly.
 */
#include "diagram/geometry.h"

#include "blocks/relation.h"

int record_lines(const block* record, int row, int column, track_line out[TRACK_COUNT])
{
    const int r = row;
    const int c = column;
    int count = 0;
    out[count++] = {TRACK_THROUGH, r, c, r, c + 100};
    const track_line sides[] = {
        {TRACK_CROSS, r - 25, c + 50, r + 25, c + 50},       {TRACK_LEFT_TO_TOP, r, c, r - 25, c + 50},
        {TRACK_LEFT_TO_BOTTOM, r, c, r + 25, c + 50},        {TRACK_RIGHT_TO_TOP, r, c + 100, r - 25, c + 50},
        {TRACK_RIGHT_TO_BOTTOM, r, c + 100, r + 25, c + 50},
    };
    for (const track_line& side : sides) {
        if (track_exists(record, side.kind)) {
            out[count++] = side;
        }
    }
    return count;
}

int placements_with_parts(const block* found, const block* const parts[4], placed_record out[5])
{
    out[0] = {found, -1, 110, 100};
    int count = 1;
    const struct {
        int row, column;
    } sides[SIDE_COUNT] = {{110, 0}, {110, 200}, {60, 100}, {160, 100}};
    for (int side = 0; side < SIDE_COUNT; ++side) {
        if (side_flag(found, side) == 0) {
            continue;
        }
        // A clear flag skips just its own side, but a missing part ends the loop. With left and
        // top flagged and no left part, the block alone is placed, even if parts holds a top one.
        if (parts[side] == nullptr) {
            break;
        }
        out[count++] = {parts[side], side, sides[side].row, sides[side].column};
    }
    return count;
}

int diagram_placements(const block* found, placed_record out[5])
{
    const block* parts[SIDE_COUNT];
    parts_of(found, parts);
    return placements_with_parts(found, parts, out);
}
