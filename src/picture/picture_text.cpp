/*
 * Renders a frame row by row, from cell mask to glyph to line.
 */
#include "picture/picture_text.h"

std::string picture_text(const video_frame* frame, bool fine, bool ascii)
{
    int patch = fine ? 1 : 2;
    int rows = SCREEN_ROWS / (4 * patch);
    int columns = SCREEN_COLUMNS / (2 * patch);
    std::string text;
    for (int row = 0; row < rows; ++row) {
        std::string line;
        std::size_t kept = 0;
        for (int column = 0; column < columns; ++column) {
            unsigned mask = frame_cell_mask(frame, row, column, patch);
            char glyph[3];
            line.append(glyph, cell_glyph(mask, ascii, glyph));
            // Counts bytes, not cells, up to the end of the last lit glyph, so the resize never
            // cuts a braille character; a blank row becomes an empty line.
            kept = mask == 0 ? kept : line.size();
        }
        line.resize(kept);
        text += line + "\n";
    }
    return text;
}
