/*
 * Keeps a window as one row-major vector of cells, each a glyph and a look, with a count per row
 * of how far text has reached. Writing clips to the window and raises that count, which tells
 * where reading a row back stops; changing a look leaves it alone.
 */
#include "editor/screen_cells.h"

#include <algorithm>
#include <cstddef>

#include "text/latin1.h"

static std::size_t place_of(const screen_cells& screen, int row, int column)
{
    // In a window 80 wide, row 2, column 5 is cell 165.
    return static_cast<std::size_t>(row) * static_cast<std::size_t>(screen.columns) +
           static_cast<std::size_t>(column);
}

screen_cells blank_cells(int rows, int columns)
{
    rows = std::max(rows, 0);
    columns = std::max(columns, 0);
    std::size_t count = static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns);
    return {rows, columns, std::vector<screen_cell>(count, screen_cell{" ", LOOK_PLAIN}),
            std::vector<int>(static_cast<std::size_t>(rows), 0)};
}

int put_text(screen_cells* screen, int row, int column, const std::string& text, int width, unsigned look)
{
    if (row < 0 || row >= screen->rows || column < 0) {
        return column;
    }
    int last = std::min(screen->columns, column + std::max(width, 0));
    std::size_t at = 0;
    while (at < text.size() && column < last) {
        // A cell takes a whole UTF-8 character, however many bytes, so columns count characters.
        std::size_t end = utf8_character_end(text, at);
        screen->cells[place_of(*screen, row, column)] = {text.substr(at, end - at), look};
        at = end;
        ++column;
    }
    int& written = screen->written[static_cast<std::size_t>(row)];
    // A shorter text written later doesn't lower the count, since the cells beyond it keep their
    // glyphs.
    written = std::max(written, column);
    return column;
}

void set_look(screen_cells* screen, int row, int column, int count, unsigned look)
{
    if (row < 0 || row >= screen->rows) {
        return;
    }
    // A range partly outside the row is cut to it: column -2 with count 5 changes columns 0 to 2.
    for (int c = std::max(column, 0); c < std::min(screen->columns, column + count); ++c) {
        screen->cells[place_of(*screen, row, c)].look = look;
    }
}

const screen_cell& cell_at(const screen_cells& screen, int row, int column)
{
    return screen.cells[place_of(screen, row, column)];
}

std::string row_text(const screen_cells& screen, int row)
{
    std::string text;
    for (int c = 0; c < screen.written[static_cast<std::size_t>(row)]; ++c) {
        text += cell_at(screen, row, c).glyph;
    }
    return text;
}
