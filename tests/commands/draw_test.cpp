/*
 * Checks one picture in its several forms: the pixels drawn straight into a frame against those of
 * the interactive display, then the braille text and the SVG written from a frame. The text test
 * lights chosen pixels by hand, so each expected character can be worked out. The SVG test goes
 * the other way, reading the rectangles back and rebuilding the pixels from them.
 */
#include "commands/draw.h"
#include "drawing/labelled_drawing.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "diagram/diagram.h"
#include "menu/display.h"
#include "picture/picture_svg.h"
#include "picture/picture_text.h"
#include "platform/terminal.h"
#include "screen/screen.h"
#include "support/console.h"
#include "support/lists.h"
#include "support/memory_file.h"
#include "support/transcripts.h"

namespace {

const std::string& layout = full_layout;

// The picture the interactive program draws for `layout`.
video_frame displayed_picture()
{
    // The pool and its list end with this function; the frame is returned by value, so the caller
    // compares a copy of its own.
    test_pool pool;
    block* list = load_bytes(&pool, layout);
    converse("main\n\n", [&] { display_block(list); });
    return *video_last_picture();
}

} // namespace

TEST(Draw, DrawsExactlyThePictureOfTheDisplayChoice)
{
    test_pool pool;
    video_frame expected = displayed_picture();
    block* list = load_bytes(&pool, layout);
    auto drawn = std::make_unique<video_frame>();
    draw_diagram_into(drawn.get(), list);
    // Compares the whole pixel array at once, so a single differing pixel anywhere fails the test.
    EXPECT_EQ(std::memcmp(drawn->pixels, expected.pixels, sizeof expected.pixels), 0);
}

TEST(Draw, WritesTheCellsAsBrailleText)
{
    video_frame frame{};
    frame.pixels[0][0] = 1; // cell 0,0, dot 1
    frame.pixels[7][3] = 1; // cell 0,0, dot 8
    // The last pixel of the frame: in cells of 4 by 8 pixels it falls in row 199 / 8 = 24, column
    // 319 / 4 = 79, at the bottom right dot.
    frame.pixels[199][319] = 1;
    // A cell off the picture has no dots, on either side of it.
    for (int patch : {1, 2}) {
        // One past the last column: 320 / 2 = 160 for a patch of 1, 320 / 4 = 80 for a patch of 2.
        EXPECT_EQ(frame_cell_mask(&frame, 0, SCREEN_COLUMNS / (2 * patch), patch), 0U) << patch;
        EXPECT_EQ(frame_cell_mask(&frame, SCREEN_ROWS / (4 * patch), 0, patch), 0U) << patch;
        EXPECT_EQ(frame_cell_mask(&frame, -1, 0, patch), 0U) << patch;
        // The last cell inside the picture still has its dot, so the limits tested above do not
        // cut in one cell early.
        EXPECT_NE(
            frame_cell_mask(&frame, SCREEN_ROWS / (4 * patch) - 1, SCREEN_COLUMNS / (2 * patch) - 1, patch),
            0U);
    }
    std::string text = picture_text(&frame, false);
    std::vector<std::string> lines;
    // Every line, the last included, must end in a newline: `start` moves one past it, and the
    // loop ends when that reaches the size of the text.
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    ASSERT_EQ(lines.size(), 25U);
    // Dot 1 is bit 0 and dot 8 is bit 7, so the mask is 0x81, added to the first braille
    // character, U+2800.
    EXPECT_EQ(lines[0], "\xe2\xa2\x81"); // U+2881: dots 1 and 8, no trailing blanks
    EXPECT_EQ(lines[1], "");
    EXPECT_EQ(lines[24], std::string(79, ' ') + "\xe2\xa2\x80"); // U+2880: dot 8
    std::string fine = picture_text(&frame, true);
    EXPECT_EQ(std::count(fine.begin(), fine.end(), '\n'), 50);
    // At a dot a pixel a cell is 2 by 4 pixels, so the pixel at row 7, column 3 moves to cell 1,1
    // and leaves dot 1 alone in the first line.
    EXPECT_EQ(fine.substr(0, fine.find('\n')), "\xe2\xa0\x81"); // a dot a pixel: only (0, 0) in cell 0
}

TEST(Draw, TheSvgRectanglesCoverExactlyTheLitPixels)
{
    test_pool pool;
    block* list = load_bytes(&pool, layout);
    auto drawn = std::make_unique<video_frame>();
    draw_diagram_into(drawn.get(), list);
    std::string svg = picture_svg(drawn.get(), "MAIN<&>");
    EXPECT_EQ(
        svg.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" "
                  "viewBox=\"0 0 320 200\" width=\"160mm\" height=\"100mm\"",
                  0),
        0U);
    EXPECT_NE(svg.find("<title>Block MAIN&lt;&amp;&gt;</title>"), std::string::npos);
    EXPECT_NE(svg.find(">Line diagram of block -&gt; MAIN&lt;&amp;&gt;</text>"), std::string::npos);
    // A name of Latin-1 bytes is titled in UTF-8, in the labelled drawing alike.
    std::memcpy(list->name, "Z\xdcRICH", 7);
    const std::string title = "<title>Block Z\xc3\x9cRICH</title>";
    EXPECT_NE(picture_svg(drawn.get(), list->name).find(title), std::string::npos);
    EXPECT_NE(labelled_svg(draw_labelled(list)).find(title), std::string::npos);
    // Counts how often each pixel is covered instead of merely marking it, so that overlapping
    // rectangles show up as 2 and fail as surely as a gap does.
    std::vector<std::vector<int>> covered(SCREEN_ROWS, std::vector<int>(SCREEN_COLUMNS, 0));
    // Only rectangles one pixel high are matched, so each one found is a run within a single row.
    std::regex rect("<rect x=\"(\\d+)\" y=\"(\\d+)\" width=\"(\\d+)\" height=\"1\"/>");
    int rectangles = 0;
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), rect); it != std::sregex_iterator(); ++it) {
        int x = std::stoi((*it)[1]);
        int y = std::stoi((*it)[2]);
        int width = std::stoi((*it)[3]);
        for (int column = x; column < x + width; ++column) {
            ++covered[y][column];
        }
        ++rectangles;
    }
    int lit = 0;
    for (int row = 0; row < SCREEN_ROWS; ++row) {
        for (int column = 0; column < SCREEN_COLUMNS; ++column) {
            bool on = drawn->pixels[row][column] != 0;
            lit += on ? 1 : 0;
            ASSERT_EQ(covered[row][column], on ? 1 : 0) << row << "," << column;
        }
    }
    // An empty picture would pass the comparison above without a single rectangle; this rules it
    // out.
    EXPECT_GT(lit, 800);
    EXPECT_LT(rectangles, lit); // the runs along a row are one rectangle each
    // The picture's corners are pixels like any other.
    auto corners = std::make_unique<video_frame>();
    // A run that reaches column 319 has no unlit pixel after it to end it, and one at column 0 has
    // none before it.
    for (int row : {0, SCREEN_ROWS - 1}) {
        for (int column : {0, SCREEN_COLUMNS - 1}) {
            corners->pixels[row][column] = 1;
        }
    }
    std::string four = picture_svg(corners.get(), "C");
    for (const char* corner :
         {"<rect x=\"0\" y=\"0\" width=\"1\"", "<rect x=\"319\" y=\"0\" width=\"1\"",
          "<rect x=\"0\" y=\"199\" width=\"1\"", "<rect x=\"319\" y=\"199\" width=\"1\""}) {
        EXPECT_NE(four.find(corner), std::string::npos) << corner;
    }
}
