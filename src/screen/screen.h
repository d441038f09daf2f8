// Screen services: the video mode, the palette, a pixel and the cleared
// screen, on the 320 x 200 four-colour graphics screen or the 80 x 25 text
// screen of the terminal stand-in.
#pragma once

#include <cstdint>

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

// Shows what was drawn on the graphics screen since it was last shown, in
// one write.  This function can't fail.
void show_screen();

// Clears the screen by setting text mode 2.  This function can't fail.
void clear_screen();
