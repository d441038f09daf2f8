#include "diagram/geometry.h"

// The side track of `kind` (not the through track).
static const side_track* side_track_of(const block* record, track_kind kind)
{
    const side_track* tracks[TRACK_KINDS] = {nullptr,
                                             &record->cross,
                                             &record->left_to_top,
                                             &record->left_to_bottom,
                                             &record->right_to_top,
                                             &record->right_to_bottom};
    return tracks[kind];
}

bool track_exists(const block* record, track_kind kind)
{
    return kind == TRACK_THROUGH || side_track_of(record, kind)->exists != 0;
}

int record_lines(const block* record, int row, int column, track_line out[TRACK_KINDS])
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

void track_values(const block* record, track_kind kind, int* signal, int* speed, int* direction)
{
    if (kind == TRACK_THROUGH) {
        *signal = record->through_signal;
        *speed = record->through_speed;
        *direction = record->through_direction;
        return;
    }
    const side_track* t = side_track_of(record, kind);
    *signal = t->signal;
    *speed = t->speed;
    *direction = t->direction;
}

int placements_with_parts(const block* found, const block* const parts[4], placed_record out[5])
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
    for (int side = 0; side < 4; ++side) {
        if (sides[side].flag == 0) {
            continue;
        }
        if (parts[side] == nullptr) {
            break;
        }
        out[count++] = {parts[side], side, sides[side].row, sides[side].column};
    }
    return count;
}

int diagram_placements(const block* found, placed_record out[5])
{
    const block* parts[4] = {nullptr, nullptr, nullptr, nullptr};
    const std::int16_t flags[4] = {found->left_part, found->right_part, found->top_part, found->bottom_part};
    const block* previous = found;
    for (int side = 0; side < 4; ++side) {
        if (flags[side] == 0) {
            continue;
        }
        parts[side] = find_block(found->name, previous->next);
        if (parts[side] == nullptr) {
            break;
        }
        previous = parts[side];
    }
    return placements_with_parts(found, parts, out);
}
