/*
 * Steps along a line in one template and hands each pixel to a callable, so a line on the screen
 * and a line in a frame cover the same points. The callable alone decides where a pixel goes.
 */
#include "diagram/diagram.h"

#include <cstdlib>

#include "screen/screen.h"

// The line's pixels by the integer Bresenham method, each handed to `put`.
template <class Put>
static void bresenham(std::int16_t row1, std::int16_t column1, std::int16_t row2, std::int16_t column2,
                      Put put)
{
    auto drow = static_cast<std::int16_t>(std::abs(row2 - row1));
    auto dcol = static_cast<std::int16_t>(std::abs(column2 - column1));
    std::int16_t srow = row2 < row1 ? -1 : 1;
    std::int16_t scol = column2 < column1 ? -1 : 1;
    std::int16_t row = row1;
    std::int16_t column = column1;
    if (dcol > drow) {
        // From (0, 0) to (2, 5), err starts at -1 and the steps are 4 and -6. It then runs -1, 3,
        // -3, 1, -5, -1, and the row moves after the second and fourth pixels, so columns 0 to 5
        // get rows 0, 0, 1, 1, 2, 2.
        auto err = static_cast<std::int16_t>(2 * drow - dcol);
        auto inc_straight = static_cast<std::int16_t>(2 * drow);
        auto inc_diagonal = static_cast<std::int16_t>(2 * (drow - dcol));
        for (int i = 0; i <= dcol; ++i) {
            put(row, column);
            column = add16(column, scol);
            if (err < 0) {
                err = add16(err, inc_straight);
            } else {
                row = add16(row, srow);
                err = add16(err, inc_diagonal);
            }
        }
        return;
    }
    // The same stepping with the axes swapped. A line whose ends coincide also comes here: both
    // differences are 0, so the loop runs once and puts one pixel.
    auto err = static_cast<std::int16_t>(2 * dcol - drow);
    auto inc_straight = static_cast<std::int16_t>(2 * dcol);
    auto inc_diagonal = static_cast<std::int16_t>(2 * (dcol - drow));
    for (int i = 0; i <= drow; ++i) {
        put(row, column);
        row = add16(row, srow);
        if (err < 0) {
            err = add16(err, inc_straight);
        } else {
            column = add16(column, scol);
            err = add16(err, inc_diagonal);
        }
    }
}

void draw_line(std::int16_t row1, std::int16_t column1, std::int16_t row2, std::int16_t column2,
               std::int16_t colour)
{
    bresenham(row1, column1, row2, column2,
              [colour](std::int16_t row, std::int16_t column) { plot_pixel(row, column, colour); });
}

void draw_line_into(video_frame* frame, std::int16_t row1, std::int16_t column1, std::int16_t row2,
                    std::int16_t column2, std::int16_t colour)
{
    bresenham(row1, column1, row2, column2, [frame, colour](std::int16_t row, std::int16_t column) {
        put_pixel(frame, row, column, colour);
    });
}
