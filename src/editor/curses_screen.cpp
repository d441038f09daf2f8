/*
 * Turns a frame of cells into curses calls. start_colours defines the two colour pairs, and
 * show_cells then redraws the window row by row, asking attributes_of for the attributes of each
 * run. The result of start_colours has to reach show_cells as `colour`, since the pairs exist only
 * when it is true.
 */
#include "editor/curses_screen.h"

#include <cstdlib>
#include <curses.h>
#include <string>

static constexpr short SELECTED_PAIR = 1;
static constexpr short STATUS_PAIR = 2;

// Colours only where the terminal has them and NO_COLOR is not set.
bool start_colours()
{
    // A NO_COLOR that is set but empty counts as not set.
    const char* no_colour = std::getenv("NO_COLOR");
    if (!has_colors() || (no_colour != nullptr && no_colour[0] != '\0')) {
        return false;
    }
    start_color();
    use_default_colors();
    init_pair(SELECTED_PAIR, COLOR_BLACK, COLOR_CYAN); // the cursor's row
    init_pair(STATUS_PAIR, COLOR_WHITE, COLOR_BLUE);   // the status line
    return true;
}

static attr_t attributes_of(unsigned look, bool colour)
{
    attr_t attributes = A_NORMAL;
    attributes |= (look & LOOK_BOLD) != 0 ? A_BOLD : A_NORMAL;
    attributes |= (look & LOOK_DIM) != 0 ? A_DIM : A_NORMAL;
    attributes |= (look & LOOK_REVERSE) != 0 ? A_REVERSE : A_NORMAL;
    if ((look & LOOK_SELECTED) != 0) {
        attributes |= colour ? static_cast<attr_t>(COLOR_PAIR(SELECTED_PAIR)) : A_REVERSE;
    }
    if ((look & LOOK_STATUS) != 0) {
        attributes |= colour ? static_cast<attr_t>(COLOR_PAIR(STATUS_PAIR)) : A_REVERSE;
    }
    return attributes;
}

void show_cells(const screen_cells& screen, bool colour)
{
    erase();
    for (int row = 0; row < screen.rows; ++row) {
        // Cells from `end` on stay blank, as erase() left them.
        int end = screen.written[static_cast<std::size_t>(row)];
        int column = 0;
        while (column < end) {
            unsigned look = cell_at(screen, row, column).look;
            std::string run;
            int from = column;
            // Takes at least one cell, as `look` was read from this same column, so the outer loop
            // always moves on.
            while (column < end && cell_at(screen, row, column).look == look) {
                run += cell_at(screen, row, column++).glyph;
            }
            attr_t attributes = attributes_of(look, colour);
            attr_on(attributes, nullptr);
            mvaddstr(row, from, run.c_str());
            attr_off(attributes, nullptr);
        }
    }
    refresh();
}
