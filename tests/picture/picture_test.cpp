// The 320 x 200 picture: a pixel drawn only on it, each write counted, and
// the braille dots of a cell read from its corners to the picture's edges.
#include <cstring>
#include <gtest/gtest.h>
#include <memory>

#include "picture/picture.h"

TEST(Picture, APixelIsDrawnOnlyOnThePictureAndEachWriteCounted)
{
    // Rows and columns count from 0, so 199 and 319 are the last inside. The corners and the
    // middle are drawn; one step past an edge, on one side or on two at once, is refused.
    const struct {
        int row, column;
        bool drawn;
    } cases[] = {
        {0, 0, true},   {0, 319, true},  {199, 0, true},  {199, 319, true},  {100, 160, true}, {-1, 0, false},
        {0, -1, false}, {200, 0, false}, {0, 320, false}, {200, 320, false}, {-1, -1, false},
    };
    auto frame = std::make_unique<video_frame>();
    // A copy of the whole frame from just before the draw: a refused pixel must leave both the
    // pixels and the write count as they were, byte for byte.
    auto before = std::make_unique<video_frame>();
    for (const auto& c : cases) {
        *before = *frame;
        put_pixel(frame.get(), c.row, c.column, 7); // a colour is taken & 3
        if (!c.drawn) {
            EXPECT_EQ(std::memcmp(frame.get(), before.get(), sizeof *frame), 0) << c.row << "," << c.column;
            continue;
        }
        EXPECT_EQ(frame->pixels[c.row][c.column], 3) << c.row << "," << c.column;
        // Compared with the copy, not with a fixed number, because one frame gathers the writes of
        // the cases before it.
        EXPECT_EQ(frame->writes, before->writes + 1) << c.row << "," << c.column;
    }
}

TEST(Picture, ACellsDotsComeFromItsOwnPixelsUpToThePicturesEdges)
{
    auto frame = std::make_unique<video_frame>();
    put_pixel(frame.get(), 0, 0, 1);
    put_pixel(frame.get(), 199, 319, 1);
    // A dot covers `patch` by `patch` pixels and a cell is 4 dots high and 2 wide. With patch 1,
    // cell 49,159 starts at row 196, column 318; with patch 2, cell 24,79 starts at row 192,
    // column 316. Pixel 199,319 is the last dot, 0x80, of both.
    const struct {
        int row, column, patch;
        unsigned mask;
    } cases[] = {
        {0, 0, 1, 0x01}, {49, 159, 1, 0x80}, {0, 0, 2, 0x01}, {24, 79, 2, 0x80}, {1, 0, 1, 0},  {0, 1, 1, 0},
        {-1, 0, 1, 0},   {0, -1, 1, 0},      {50, 0, 1, 0},   {0, 160, 1, 0},    {25, 0, 2, 0}, {0, 80, 2, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(frame_cell_mask(frame.get(), c.row, c.column, c.patch), c.mask)
            << c.row << "," << c.column << " of patch " << c.patch;
    }
}
