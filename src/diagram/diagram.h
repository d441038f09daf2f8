// The block diagram: screen services, line drawing and the diagram of a
// block with its structure parts, on the 320 x 200 four-colour graphics
// screen.
#pragma once

#include <cstdint>

#include "blocks/block.h"

// Sets the video mode: 2 is 80 x 25 text, 4 is 320 x 200 graphics.  Either
// clears the screen.  This function can't fail.
void set_video_mode(std::int16_t mode);

// With `id` 1 selects colour palette `value` (0: green, red, brown); with
// `id` 0 sets the background colour.  This function can't fail.
void set_palette(std::int16_t id, std::int16_t value);

// Sets the pixel at `row` (0 to 199), `column` (0 to 319) to `colour` (0 to
// 3) in graphics mode.  A pixel off the screen is not drawn.  This function
// can't fail.
void plot_pixel(std::int16_t row, std::int16_t column, std::int16_t colour);

// Clears the screen by setting text mode 2.  This function can't fail.
void clear_screen();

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

// Asks for a block's name, and shows the block and the structure parts that
// follow it in the list in graphics mode until Enter is pressed, then clears
// the screen back to text mode.  A name no record has gets a message and the
// pause, in text mode.  Changes nothing in the list.  Once input has ended it
// returns without drawing.
void display_block(block* first);
