/*
 * Stores pixels as colour indices and turns cells of them into terminal characters. A cell is
 * first reduced to an eight-bit dot mask, from which cell_glyph makes a space, an ASCII character
 * or three UTF-8 bytes. Only the mask passes between the two steps.
 */
#include "picture/picture.h"

// The braille dot of each place in a cell of 2 x 4 dots, by row and column.
static constexpr unsigned dot_bits[4][2] = {{0x01, 0x08}, {0x02, 0x10}, {0x04, 0x20}, {0x40, 0x80}};

void put_pixel(video_frame* frame, int row, int column, int colour)
{
    if (row < 0 || row >= SCREEN_ROWS || column < 0 || column >= SCREEN_COLUMNS) {
        return;
    }
    frame->pixels[row][column] = static_cast<std::uint8_t>(colour & 3);
    ++frame->writes;
}

unsigned frame_cell_mask(const video_frame* frame, int cell_row, int cell_column, int patch)
{
    if (cell_row < 0 || cell_row >= SCREEN_ROWS / (4 * patch) || cell_column < 0 ||
        cell_column >= SCREEN_COLUMNS / (2 * patch)) {
        return 0;
    }
    unsigned mask = 0;
    for (int r = 0; r < 4 * patch; ++r) {
        for (int c = 0; c < 2 * patch; ++c) {
            if (frame->pixels[cell_row * 4 * patch + r][cell_column * 2 * patch + c] != 0) {
                // Dividing by patch folds several pixels onto one dot: with patch 2, r 5 and c 3
                // give dot_bits[2][1], 0x20.
                mask |= dot_bits[r / patch][c / patch];
            }
        }
    }
    return mask;
}

void cell_braille_glyph(unsigned mask, char* out)
{
    out[0] = '\xE2';
    // The character is U+2800 plus mask, split six bits to a byte: 0xC1 gives E2 A3 81.
    out[1] = static_cast<char>(0xA0U | (mask >> 6));
    out[2] = static_cast<char>(0x80U | (mask & 0x3FU));
}

char cell_ascii_glyph(unsigned mask)
{
    static constexpr char by_quarters[17] = " `'\",|/+.\\|+_++#";
    // Mask 0x81 has dots top left and bottom right, so quarters is 1 + 8 = 9, the backslash.
    unsigned quarters = ((mask & 0x03U) != 0 ? 1U : 0U) | ((mask & 0x18U) != 0 ? 2U : 0U) |
                        ((mask & 0x44U) != 0 ? 4U : 0U) | ((mask & 0xA0U) != 0 ? 8U : 0U);
    return by_quarters[quarters];
}

std::size_t cell_glyph(unsigned mask, bool ascii, char* out)
{
    if (mask == 0) {
        out[0] = ' ';
        return 1;
    }
    if (ascii) {
        out[0] = cell_ascii_glyph(mask);
        return 1;
    }
    cell_braille_glyph(mask, out);
    return 3;
}
