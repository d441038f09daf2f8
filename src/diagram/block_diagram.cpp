#include "diagram/diagram.h"
#include "diagram/display.h"
#include "screen/screen.h"

#include "screen/screen.h"

int draw_block(const block* record, std::int16_t row, std::int16_t column, std::int16_t colour)
{
    if (record == nullptr) {
        return 0;
    }
    const std::int16_t r = row;
    const std::int16_t c = column;
    draw_line(r, c, r, add16(c, 100), colour);
    if (record->cross.exists != 0) {
        draw_line(add16(r, -25), add16(c, 50), add16(r, 25), add16(c, 50), colour);
    }
    if (record->left_to_top.exists != 0) {
        draw_line(r, c, add16(r, -25), add16(c, 50), colour);
    }
    if (record->left_to_bottom.exists != 0) {
        draw_line(r, c, add16(r, 25), add16(c, 50), colour);
    }
    if (record->right_to_top.exists != 0) {
        draw_line(r, add16(c, 100), add16(r, -25), add16(c, 50), colour);
    }
    if (record->right_to_bottom.exists != 0) {
        draw_line(r, add16(c, 100), add16(r, 25), add16(c, 50), colour);
    }
    return 1;
}

// Draws the next record named `name` after `previous`, when the side's flag
// is set and such a record is there.  Returns the record drawn, or null.
static const block* draw_part(std::int16_t flag, const char* name, const block* previous, std::int16_t row,
                              std::int16_t column)
{
    if (flag == 0 || previous == nullptr) {
        return previous;
    }
    const block* part = find_block(name, previous->next);
    draw_block(part, row, column, 1);
    return part;
}

void draw_diagram(const block* found)
{
    draw_block(found, 110, 100, 1);
    const char* name = found->name;
    const block* previous = found;
    previous = draw_part(found->left_part, name, previous, 110, 0);
    previous = draw_part(found->right_part, name, previous, 110, 200);
    previous = draw_part(found->top_part, name, previous, 60, 100);
    draw_part(found->bottom_part, name, previous, 160, 100);
}
