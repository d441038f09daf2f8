/*
 * Compares, byte for byte, what the video calls send to a terminal, and checks the picture they
 * keep in memory. Pixels go into the picture without output, and video_show() then writes the lit
 * cells as braille glyphs in one go. The mode, the palette, the terminal's size and the kept text
 * are shared by the whole program, so the fixture attaches a terminal before a test and undoes
 * that after it. Setup calls run inside quietly(), which keeps their bytes out of the output
 * compared next.
 */
#include "platform/console.h"
#include "platform/terminal.h"

#include <cstdio>
#if !defined(_WIN32)
#include <fcntl.h>
#include <unistd.h>
#endif
#include <gtest/gtest.h>
#include <string>

#include "support/console.h"

class TerminalTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        // 25 rows of 4 dots and 80 columns of 2 dots, at 2 x 2 pixels a dot, cover the 200 x 320
        // pixels exactly.
        video_attach_terminal(25, 80);
    }
    void TearDown() override
    {
        // The terminal is detached first: with a size of 0 x 0 the mode change that follows writes
        // no bytes, where on an attached terminal it would clear the real one. The palette
        // outlives a test too, so it goes back to 0.
        video_attach_terminal(0, 0);
        bios_set_mode(2);
        bios_set_palette(1, 0);
    }
};

static const std::string clear = "\x1b[0m\x1b[2J\x1b[H";

// What a lit cell is drawn with: moved to, colour, glyph, attributes reset.
static std::string cell(int row, int column, int colour, const std::string& glyph)
{
    // The terminal counts rows and columns from 1, so the cell that video_cell_mask() knows as 0,0
    // is moved to as 1;1.
    return "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H\x1b[" + std::to_string(colour) +
           "m" + glyph + "\x1b[0m";
}

// The one write that shows the picture: cleared, the kept text, the cursor
// saved where it ends, the lit cells, the cursor back.
static std::string shown(const std::string& text, const std::string& cells)
{
    // The escape and the digit stand in separate literals because a hexadecimal escape takes in
    // every hex digit after it: "\x1b7" would be one escape, not ESC and '7'.
    return "\x1b[0m\x1b[2J\x1b[H" + text +
           "\x1b"
           "7" +
           cells +
           "\x1b"
           "8";
}

TEST_F(TerminalTest, SettingAModeClearsTheTerminalAndTheScreen)
{
    std::string output = converse("", [] {
        bios_set_mode(4);
        bios_write_pixel(1, 1, 5, 5);
        bios_set_mode(2);
    });
    EXPECT_EQ(output.substr(0, clear.size()), clear);
    EXPECT_EQ(output.substr(output.size() - clear.size()), clear);
    // Going back to text mode blanks the screen, while the picture drawn before it can still be
    // read as the last picture.
    EXPECT_EQ(video_screen()->pixels[5][5], 0);
    EXPECT_EQ(video_last_picture()->pixels[5][5], 1);
}

// Runs `body` with its terminal output thrown away.
template <class Body> static void quietly(Body&& body)
{
    converse("", body);
}

TEST_F(TerminalTest, ThePictureIsWrittenOnceWhenShown)
{
    std::string drawn = converse("", [] {
        bios_set_mode(4);
        std::fputs("\nTitle\n", stdout);
        video_keep_text("\nTitle\n");
        // The column is passed before the row, the reverse of pixels[row][column].
        bios_write_pixel(1, 1, 0, 0);     // dot 1 of cell 1,1
        bios_write_pixel(1, 1, 319, 199); // the last dot of the last cell
        bios_write_pixel(1, 1, 3, 1);     // same cell as the first: dots 1 and 4
    });
    // Three pixels were drawn, yet only the clearing and the title came out: drawing alone writes
    // nothing.
    EXPECT_EQ(drawn, clear + "\nTitle\n");
    std::string output = converse("", [] { video_show(); });
    // Dots 1 and 4 are 0x01 + 0x08, so the glyph is U+2800 + 0x09; the last dot alone gives
    // U+2880.
    EXPECT_EQ(output, shown("\nTitle\n", cell(1, 1, 32, "\u2809") + cell(25, 80, 32, "\u2880")));
    // Up to 511 bytes of the text are kept, a control character but line feed shown as '?', a
    // C1 control's two bytes in UTF-8 as one.
    quietly([] {
        bios_set_mode(4);
        video_keep_text("a\x1b\xc2\x9b"
                        "b");
        video_keep_text(std::string(600, 'x').c_str());
    });
    EXPECT_EQ(converse("", [] { video_show(); }), shown("a??b" + std::string(507, 'x'), ""));
    // Text mode has no picture to show.
    quietly([] { bios_set_mode(2); });
    EXPECT_EQ(converse("", [] { video_show(); }), "");
}

TEST_F(TerminalTest, EveryDotStandsForATwoByTwoPatch)
{
    // Braille numbers its first six dots down the left column and then the right, and the bottom
    // row came later as 0x40 and 0x80, so the bits follow no single shift.
    const unsigned bits[4][2] = {{0x01, 0x08}, {0x02, 0x10}, {0x04, 0x20}, {0x40, 0x80}};
    for (int dot_row = 0; dot_row < 4; ++dot_row) {
        for (int dot_column = 0; dot_column < 2; ++dot_column) {
            for (int corner = 0; corner < 4; ++corner) {
                // A fresh picture for each pixel, so that any one of a patch's four pixels is seen
                // to light the dot by itself.
                quietly([] { bios_set_mode(4); });
                // Cell 2,10 starts at pixel row 2 * 8 = 16 and column 10 * 4 = 40. For dot 3,1 and
                // corner 3 the pixel is row 23, column 43, and the mask 0x80.
                int row = 16 + dot_row * 2 + corner / 2;
                int column = 40 + dot_column * 2 + corner % 2;
                quietly([&] {
                    bios_write_pixel(2, 1, static_cast<std::uint16_t>(column),
                                     static_cast<std::uint16_t>(row));
                });
                EXPECT_EQ(video_cell_mask(2, 10), bits[dot_row][dot_column]) << row << "," << column;
            }
        }
    }
}

TEST_F(TerminalTest, ALargeTerminalShowsOneDotAPixel)
{
    const unsigned bits[4][2] = {{0x01, 0x08}, {0x02, 0x10}, {0x04, 0x20}, {0x40, 0x80}};
    // 50 x 4 rows and 160 x 2 columns of dots are just enough for one pixel a dot; a larger
    // terminal gets the same cells, not larger ones.
    for (auto [rows, columns] : {std::pair{50, 160}, std::pair{60, 200}}) {
        video_attach_terminal(rows, columns);
        for (int dot_row = 0; dot_row < 4; ++dot_row) {
            for (int dot_column = 0; dot_column < 2; ++dot_column) {
                quietly([] { bios_set_mode(4); });
                int row = 196 + dot_row;
                int column = 318 + dot_column;
                std::string output = converse("", [&] {
                    bios_write_pixel(1, 1, static_cast<std::uint16_t>(column),
                                     static_cast<std::uint16_t>(row));
                    video_show();
                });
                EXPECT_EQ(video_cell_mask(49, 159), bits[dot_row][dot_column]) << row << "," << column;
                unsigned code = 0x2800 + bits[dot_row][dot_column];
                // The code point in UTF-8, three bytes of which the first is the same for all
                // braille glyphs. U+2880 gives e2 a2 80.
                std::string glyph = {'\xe2', static_cast<char>(0x80 | (code >> 6 & 0x3F)),
                                     static_cast<char>(0x80 | (code & 0x3F))};
                EXPECT_EQ(output, shown("", cell(50, 160, 32, glyph)));
            }
        }
    }
    // One cell short of either size keeps the patches of 2 x 2.
    for (auto [rows, columns] : {std::pair{49, 160}, std::pair{50, 159}}) {
        video_attach_terminal(rows, columns);
        quietly([] {
            bios_set_mode(4);
            bios_write_pixel(1, 1, 319, 199);
        });
        EXPECT_EQ(video_cell_mask(24, 79), 0x80U);
    }
}

TEST_F(TerminalTest, ColoursFollowThePalette)
{
    struct {
        int palette;
        int colour;
        int code;
    } cases[] = {{0, 1, 32}, {0, 2, 31}, {0, 3, 33}, {1, 1, 36}, {1, 2, 35}, {1, 3, 37}};
    for (const auto& c : cases) {
        // Setting the mode empties the picture, so each case shows one cell in its own colour.
        quietly([] { bios_set_mode(4); });
        bios_set_palette(1, static_cast<std::uint8_t>(c.palette));
        std::string output = converse("", [&] {
            bios_write_pixel(static_cast<std::uint8_t>(c.colour), 1, 0, 0);
            video_show();
        });
        EXPECT_EQ(output, shown("", cell(1, 1, c.code, "\u2801"))) << c.palette << " " << c.colour;
    }
}

TEST_F(TerminalTest, ClearingAPixelKeepsTheCellsOtherDots)
{
    quietly([] {
        bios_set_mode(4);
        bios_write_pixel(1, 1, 0, 0);
        bios_write_pixel(3, 1, 2, 0);
    });
    std::string output = converse("", [] {
        bios_write_pixel(0, 1, 0, 0);
        video_show();
        bios_write_pixel(0, 1, 2, 0);
        video_show();
    });
    // The two pixels are dots 1 and 4 of one cell. With the first cleared, dot 4 stays in its own
    // colour 3, code 33; with both cleared the second show names no cell at all.
    EXPECT_EQ(output, shown("", cell(1, 1, 33, "\u2808")) + shown("", ""));
}

TEST_F(TerminalTest, NothingIsDrawnOffTheScreenOrTheTerminal)
{
    video_attach_terminal(10, 40);
    quietly([] { bios_set_mode(4); });
    std::string output = converse("", [] {
        bios_write_pixel(1, 1, 320, 0);
        bios_write_pixel(1, 1, 0, 200);
        bios_write_pixel(1, 1, 200, 100); // on the screen, beyond this terminal
        video_show();
    });
    // Pixel row 100, column 200 lies in cell 12,50, past the 10 x 40 terminal. It still counts as
    // a write and stays in the picture, unlike the two pixels off the screen.
    EXPECT_EQ(output, shown("", ""));
    EXPECT_EQ(video_screen()->writes, 1U);
    EXPECT_EQ(video_screen()->pixels[100][200], 1);
}

TEST_F(TerminalTest, TextModeTakesNoPixelsAndAPipeGetsNoBytes)
{
    quietly([] {
        bios_set_mode(2);
        bios_write_pixel(1, 1, 0, 0);
    });
    EXPECT_EQ(video_screen()->writes, 0U);
    // A size of 0 x 0 stands for output that is no terminal. The picture is kept all the same, as
    // the last check shows.
    video_attach_terminal(0, 0);
    std::string output = converse("", [] {
        bios_set_mode(4);
        bios_write_pixel(1, 1, 0, 0);
        video_finish();
        bios_set_mode(2);
    });
    EXPECT_EQ(output, "");
    EXPECT_EQ(video_last_picture()->pixels[0][0], 1);
}

TEST_F(TerminalTest, FinishResetsAttributesAndShowsTheCursor)
{
    std::string output = converse("", [] { video_finish(); });
    EXPECT_EQ(output, "\x1b[0m\x1b[?25h");
}

#if !defined(_WIN32)
TEST(ConsoleWrite, GivesUpOnAnOutputThatFailsForGood)
{
    // Standard output on /dev/full: every write fails with no space left, and the write ends.
    std::fflush(stdout);
    // The real output is kept under another descriptor, so that it can be put back before the test
    // runner prints again.
    int saved = dup(STDOUT_FILENO);
    ASSERT_GE(saved, 0);
    int full = open("/dev/full", O_WRONLY);
    ASSERT_GE(full, 0);
    ASSERT_EQ(dup2(full, STDOUT_FILENO), STDOUT_FILENO);
    console_write("\x1b[0m", 4);
    dup2(saved, STDOUT_FILENO);
    close(saved);
    close(full);
    SUCCEED(); // a write that never gave up would not come back
}
#endif
