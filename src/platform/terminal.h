// A stand-in for the PC video BIOS, played on a text terminal.
//
// It keeps what the colour adapter kept: the video mode, the colour palette
// and a 320 x 200 screen of colour indices 0 to 3.  When standard output is a
// terminal it also shows that screen there, whole, when the program asks:
// in graphics mode (4) each terminal cell is a braille character whose
// 2 x 4 dots stand each for a 2 x 2 patch of pixels, so the whole screen fills
// exactly 80 x 25 cells and text line n of the graphics screen is terminal
// row n.  On a terminal of at least 160 x 50 cells each dot is one pixel and
// the screen fills 160 x 50 cells, the text lines standing above the
// picture's top half.  When standard output is not a terminal it writes nothing at all,
// and the picture lives only in its screen, which the inspection functions
// below read.
//
// A mode set goes through the `stdout` stream, in order with the console
// text; a picture shown is written straight after that stream is flushed.
#pragma once

#include <cstdint>

#include "picture/picture.h"

// Notes whether standard output is a terminal and, when it is, whether its
// character set is UTF-8 (braille is written only then; otherwise the cells
// are drawn in printable ASCII), and makes sure the terminal is left sane
// (attributes reset, cursor shown, the picture cleared) when SIGINT,
// SIGTERM, SIGHUP, SIGQUIT or another signal that ends a program ends it.  While the picture is shown,
// Ctrl-Z (SIGTSTP) restores the terminal before the program stops and
// redraws the picture when it continues, and a resized window (SIGWINCH)
// gets the picture redrawn for its new size.  Call it once at start-up.
// This function can't fail.
void video_start();

// What the console layer calls on a terminal's events (given to it by
// `video_start`), from a signal handler: restores the terminal (attributes reset, cursor shown, and the
// picture cleared while it is shown), and redraws the picture, with its
// console text, for the terminal's size now.  Safe in a signal handler.
void video_restore_now();
void video_redraw_now();

// Leaves the terminal sane at the end of a run: resets attributes and shows
// the cursor; what the screen shows stays.  Writes nothing when standard
// output is not a terminal.  Safe to call more than once.  This function
// can't fail.
void video_finish();

// Makes the stand-in draw on standard output as on a terminal of `rows` x
// `columns` cells (0 and 0: as when it is not a terminal), in braille or,
// with `ascii_only`, in printable ASCII, whatever standard output really is.
// For tests of the drawing itself.  This function can't fail.
void video_attach_terminal(int rows, int columns, bool ascii_only = false);

// Console text that is being written while graphics mode is on, which the
// adapter drew into its screen: the stand-in keeps up to 511 bytes of it,
// control characters but line feed and tab as '?', until the next mode
// set, so that a redraw shows it again.  Writes nothing.  This function can't fail.
void video_keep_text(const char* text);

// Interrupt 10h, function 00h: sets the video mode (2: 80 x 25 text, 4: 320 x
// 200 graphics), which clears the screen; on a terminal it also resets
// attributes, clears it and homes the cursor.  This function can't fail.
void bios_set_mode(std::uint8_t mode);

// Interrupt 10h, function 0Bh: with `id` 1 selects colour palette `value` & 1
// (0: green, red, brown; 1: cyan, magenta, white); with `id` 0 sets the
// background colour, which the terminal leaves as it is.  This function
// can't fail.
void bios_set_palette(std::uint8_t id, std::uint8_t value);

// Interrupt 10h, function 0Ch: sets the pixel at `row`, `column` to `colour`
// & 3 in graphics mode.  A pixel outside the 320 x 200 screen, or any pixel
// in text mode, is ignored.  `page` is accepted and, as on the single-page
// adapter, has no effect.  The terminal shows the pixel at the next
// `video_show`.  This function can't fail.
void bios_write_pixel(std::uint8_t colour, std::uint8_t page, std::uint16_t column, std::uint16_t row);

// Shows the graphics screen as it stands on the terminal, after what the
// program wrote before: the console text kept since the mode was set, then
// every lit cell, in one write, the cursor left where the text ends, so
// that a picture costs one write however many pixels it has.  Writes
// nothing in text mode or when standard output is not a terminal.  This
// function can't fail.
void video_show();

// The current mode and palette.  These functions can't fail.
std::uint8_t video_mode();
std::uint8_t video_palette();

// The screen as it is now.  The stand-in owns it; it changes with every
// call above.  This function can't fail.
const video_frame* video_screen();

// The screen as it last stood in graphics mode, captured when the mode was
// last changed away from 4 (all zero before that).  The stand-in owns it.
// This function can't fail.
const video_frame* video_last_picture();

// The braille dot mask (0 to 255) that shows terminal cell `cell_row`,
// `cell_column` of the current screen (4 x 8 pixels, or 2 x 4 on a terminal
// of 160 x 50 cells or more); 0 outside the screen.  This function can't
// fail.
unsigned video_cell_mask(int cell_row, int cell_column);
