// A picture of the 320 x 200 four-colour graphics screen, and how its cells
// are shown on a text terminal: each cell of 2 x 4 dots is one braille
// character, each dot standing for a patch of pixels, or one printable
// ASCII character where the terminal's character set is not UTF-8.  The
// video stand-in keeps its screen in one, and the diagram draws into one of
// its own for `draw`, the editor and the tests.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr int SCREEN_ROWS = 200;
inline constexpr int SCREEN_COLUMNS = 320;

// The pixels of a picture, colour indices 0 to 3, and how many pixel writes
// it took since it was last cleared.  A zeroed one is a blank picture.
struct video_frame {
    std::uint8_t pixels[SCREEN_ROWS][SCREEN_COLUMNS];
    unsigned long writes;
};

// Sets the pixel at `row`, `column` of `frame` to `colour` & 3 and counts
// the write.  A pixel off the 320 x 200 picture is not drawn nor counted.
// This function can't fail.
void put_pixel(video_frame* frame, int row, int column, int colour);

// The braille dot mask (0 to 255) of cell `cell_row`, `cell_column` of
// `frame`: cells of 2 * `patch` x 4 * `patch` pixels, each dot standing for
// `patch` x `patch` of them (1 or 2), lit when any of its pixels is; 0 for
// a cell off the picture.  This function can't fail.
unsigned frame_cell_mask(const video_frame* frame, int cell_row, int cell_column, int patch);

// Writes the braille character of the dot mask `mask` (1 to 255) in UTF-8
// into `out` (3 bytes, not terminated).  This function can't fail.
void cell_braille_glyph(unsigned mask, char* out);

// A lit cell in printable ASCII, chosen by which quarters of the cell hold
// dots (top left, top right, bottom left, bottom right), for a terminal
// whose character set is not UTF-8.  This function can't fail.
char cell_ascii_glyph(unsigned mask);

// The bytes that show the dot mask `mask` in `out` (room for 3): a space
// for 0, else one ASCII character with `ascii`, else a braille character.
// Returns their number.  This function can't fail.
std::size_t cell_glyph(unsigned mask, bool ascii, char* out);
