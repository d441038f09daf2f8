// The block diagram: line drawing and the diagram of a block with its
// structure parts, drawn through the screen services.
#pragma once

#include <cstdint>

#include "blocks/block.h"
#include "picture/picture.h"

// `value` + `by`, wrapping as the 16-bit registers did.  This function
// can't fail.
inline std::int16_t add16(std::int16_t value, int by)
{
    return static_cast<std::int16_t>(value + by);
}

// Draws the straight line from (`row1`, `column1`) to (`row2`, `column2`),
// both ends included, by the integer Bresenham method in 16-bit arithmetic:
// max(|drow|, |dcol|) + 1 pixels, a tie going to the row as major axis, the
// minor axis stepping when the error is 0 or more.  Pixels that fall off the
// screen are not drawn.  This function can't fail.
void draw_line(std::int16_t row1, std::int16_t column1, std::int16_t row2, std::int16_t column2,
               std::int16_t colour);

// Draws one record with the left end of its through track at `row`,
// `column`: the 101-pixel through track, then the cross track and turnouts
// that exist.  Returns 1, or 0 when `record` is null (nothing drawn).
int draw_block(const block* record, std::int16_t row, std::int16_t column, std::int16_t colour);

// Draws `found` at the block's place and, for each side whose flag is set
// on it, the next record named like it (searching forwards from the record
// drawn last) at that side's place, stopping at the first side it cannot
// find: the picture of the diagram, in whatever mode the screen is.  This
// function can't fail.
void draw_diagram(const block* found);

// The same line drawn into `frame`, a picture of the caller's, not on the
// screen: pixels off the 320 x 200 frame are not drawn.  This function
// can't fail.
void draw_line_into(video_frame* frame, std::int16_t row1, std::int16_t column1, std::int16_t row2,
                    std::int16_t column2, std::int16_t colour);

// The diagram of `found` drawn into `frame` (cleared first), the same
// pixels `draw_diagram` sets on the screen, with no screen or terminal
// touched.  This function can't fail.
void draw_diagram_into(video_frame* frame, const block* found);
