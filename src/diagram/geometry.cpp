#include "diagram/geometry.h"

int record_lines(const block* record, int row, int column, track_line out[TRACK_KINDS])
{
    const int r = row;
    const int c = column;
    int count = 0;
    out[count++] = {TRACK_THROUGH, r, c, r, c + 100};
    const struct {
        track_kind kind;
        std::int16_t exists;
        int row1, column1, row2, column2;
    } sides[] = {
        {TRACK_CROSS, record->cross.exists, r - 25, c + 50, r + 25, c + 50},
        {TRACK_LEFT_TO_TOP, record->left_to_top.exists, r, c, r - 25, c + 50},
        {TRACK_LEFT_TO_BOTTOM, record->left_to_bottom.exists, r, c, r + 25, c + 50},
        {TRACK_RIGHT_TO_TOP, record->right_to_top.exists, r, c + 100, r - 25, c + 50},
        {TRACK_RIGHT_TO_BOTTOM, record->right_to_bottom.exists, r, c + 100, r + 25, c + 50},
    };
    for (const auto& side : sides) {
        if (side.exists != 0) {
            out[count++] = {side.kind, side.row1, side.column1, side.row2, side.column2};
        }
    }
    return count;
}

void track_values(const block* record, track_kind kind, int* signal, int* speed, int* direction)
{
    if (kind == TRACK_THROUGH) {
        *signal = record->through_signal;
        *speed = record->through_speed;
        *direction = record->through_direction;
        return;
    }
    const side_track* tracks[TRACK_KINDS] = {nullptr,
                                             &record->cross,
                                             &record->left_to_top,
                                             &record->left_to_bottom,
                                             &record->right_to_top,
                                             &record->right_to_bottom};
    const side_track* t = tracks[kind];
    *signal = t->signal;
    *speed = t->speed;
    *direction = t->direction;
}

int diagram_placements(const block* found, placed_record out[5])
{
    out[0] = {found, -1, 110, 100};
    int count = 1;
    const struct {
        std::int16_t flag;
        int row, column;
    } sides[4] = {{found->left_part, 110, 0},
                  {found->right_part, 110, 200},
                  {found->top_part, 60, 100},
                  {found->bottom_part, 160, 100}};
    const block* previous = found;
    for (int side = 0; side < 4; ++side) {
        if (sides[side].flag == 0) {
            continue;
        }
        const block* part = find_block(found->name, previous->next);
        if (part == nullptr) {
            break;
        }
        out[count++] = {part, side, sides[side].row, sides[side].column};
        previous = part;
    }
    return count;
}
