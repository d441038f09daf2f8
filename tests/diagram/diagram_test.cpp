/*
 * Checks track diagrams pixel by pixel, from single lines through one block to the whole display
 * dialogue, and then the bytes chosen for a cell of dots. Pictures are compared as sets of row and
 * column pairs, and the write counter is checked beside them because a set hides a pixel written
 * twice. Direct drawing is read from video_screen(), but the dialogue is back in text mode when it
 * returns, so its result is read from video_last_picture(). The screen is shared state that adds
 * up across calls, so a test that needs a second, separate picture sets the mode again first.
 */
#include "diagram/diagram.h"
#include "menu/display.h"
#include "screen/screen.h"

#include <cstring>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "picture/picture.h"
#include "platform/terminal.h"
#include "support/console.h"
#include "support/lists.h"

using Pixel = std::pair<int, int>; // row, column
using Pixels = std::set<Pixel>;

// Any value but 0 counts as lit, so the colour is lost here and tests that care about it read the
// pixel itself.
static Pixels lit(const video_frame* frame)
{
    Pixels pixels;
    for (int r = 0; r < SCREEN_ROWS; ++r) {
        for (int c = 0; c < SCREEN_COLUMNS; ++c) {
            if (frame->pixels[r][c] != 0) {
                pixels.insert({r, c});
            }
        }
    }
    return pixels;
}

// Both ends are included: 100 to 200 gives 101 pixels.
static Pixels horizontal(int row, int from, int to)
{
    Pixels pixels;
    for (int c = from; c <= to; ++c) {
        pixels.insert({row, c});
    }
    return pixels;
}

// Gives each drawing test a blank graphics screen with its write counter at 0, which the exact
// counts below rely on.
class DiagramTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        set_video_mode(4);
    }
    void TearDown() override
    {
        clear_screen();
    }
};

TEST_F(DiagramTest, DrawLineSetsEveryPixelOfStraightLines)
{
    draw_line(110, 100, 110, 200, 1);
    EXPECT_EQ(lit(video_screen()), horizontal(110, 100, 200));
    EXPECT_EQ(video_screen()->writes, 101U);
    set_video_mode(4);
    draw_line(85, 150, 135, 150, 1);
    Pixels vertical;
    for (int r = 85; r <= 135; ++r) {
        vertical.insert({r, 150});
    }
    EXPECT_EQ(lit(video_screen()), vertical);
    EXPECT_EQ(video_screen()->writes, 51U);
    set_video_mode(4);
    // Equal end points still give one pixel. Colour 3 is read back directly because lit() would
    // accept any colour.
    draw_line(7, 9, 7, 9, 3);
    EXPECT_EQ(lit(video_screen()), (Pixels{{7, 9}}));
    EXPECT_EQ(video_screen()->pixels[7][9], 3);
}

// The line spans 50 columns and 25 rows, so the starting error is 2 * 25 - 50 = 0. Zero already
// moves the row, giving (109,101); the error drops to -50, the row holds at (109,102), and the
// error is 0 again for (108,103).
TEST_F(DiagramTest, DrawLineStepsTheMinorAxisWhenTheErrorIsZeroOrMore)
{
    draw_line(110, 100, 85, 150, 1);
    Pixels forward = lit(video_screen());
    EXPECT_EQ(forward.size(), 51U);
    for (Pixel p : {Pixel{110, 100}, Pixel{109, 101}, Pixel{109, 102}, Pixel{108, 103}, Pixel{85, 150}}) {
        EXPECT_EQ(forward.count(p), 1U) << p.first << "," << p.second;
    }
    EXPECT_EQ(forward.count({110, 101}), 0U); // the row moves up on the first step
    std::set<int> columns;
    for (Pixel p : forward) {
        columns.insert(p.second);
    }
    EXPECT_EQ(columns.size(), 51U); // one pixel a column

    set_video_mode(4);
    draw_line(85, 150, 110, 100, 1);
    Pixels backward = lit(video_screen());
    EXPECT_EQ(backward.size(), 51U);
    for (Pixel p : {Pixel{85, 150}, Pixel{86, 149}, Pixel{86, 148}, Pixel{110, 100}}) {
        EXPECT_EQ(backward.count(p), 1U) << p.first << "," << p.second;
    }
    int differing = 0;
    for (Pixel p : forward) {
        differing += backward.count(p) == 0 ? 1 : 0;
    }
    // Both directions move the row on their first step, so they round opposite ways. At column 149
    // the forward line is on row 85 and the backward one on row 86; the 25 odd columns differ like
    // this and the even ones agree.
    EXPECT_EQ(differing, 25);
}

// With equal row and column distances both coordinates move at every step, so 10 steps give 11
// pixels.
TEST_F(DiagramTest, DrawLineTiesGoToTheRow)
{
    draw_line(10, 10, 20, 20, 1);
    Pixels diagonal;
    for (int i = 0; i <= 10; ++i) {
        diagonal.insert({10 + i, 10 + i});
    }
    EXPECT_EQ(lit(video_screen()), diagonal);
}

// Clipping is per pixel, so the visible piece of a line is still drawn: rows and columns 0 to 5 of
// the first line, columns 310 to 319 of the second, nothing of the third. Clipped pixels don't add
// to the write count either.
TEST_F(DiagramTest, NoPixelIsWrittenOffTheScreen)
{
    draw_line(-5, -5, 5, 5, 1);
    draw_line(199, 310, 199, 330, 1);
    draw_line(32000, 0, 32005, 0, 1);
    EXPECT_EQ(video_screen()->writes, 6U + 10U);
    EXPECT_EQ(lit(video_screen()).size(), 16U);
    EXPECT_EQ(video_screen()->pixels[199][319], 1);
}

TEST_F(DiagramTest, ABlockWithEverySideTrack)
{
    block record{};
    record.cross.exists = 1;
    record.left_to_top.exists = 1;
    record.left_to_bottom.exists = 1;
    record.right_to_top.exists = 1;
    record.right_to_bottom.exists = 1;
    EXPECT_EQ(draw_block(&record, 110, 100, 1), 1);
    // The through track writes 101 pixels, and the cross track and four side tracks 51 each: 101 +
    // 5 * 51 = 356. The cross shares its centre with the through track, and each side track shares
    // both its ends, so 356 - 1 - 8 = 347 are distinct.
    EXPECT_EQ(video_screen()->writes, 356U);
    Pixels pixels = lit(video_screen());
    EXPECT_EQ(pixels.size(), 347U);
    for (Pixel p : {Pixel{85, 150}, Pixel{135, 150}, Pixel{110, 100}, Pixel{110, 200}, Pixel{110, 150}}) {
        EXPECT_EQ(pixels.count(p), 1U);
    }
    // Pairs compare by row first, so these two checks limit the rows to 85 to 135, and the column
    // just on those two outer rows.
    EXPECT_GE(*pixels.begin(), (Pixel{85, 100}));
    EXPECT_LE(*pixels.rbegin(), (Pixel{135, 200}));
}

TEST_F(DiagramTest, AFlagSetWithoutASideTrackOfItsOwnDrawsOnlyWhatExists)
{
    block record{};
    record.right_to_bottom.exists = 7; // any value but 0 counts
    draw_block(&record, 60, 0, 1);
    Pixels pixels = lit(video_screen());
    EXPECT_EQ(pixels.size(), 101U + 50U);
    EXPECT_EQ(pixels.count({85, 50}), 1U);
    EXPECT_EQ(pixels.count({35, 50}), 0U);
    // A null block returns 0 and draws nothing, so the count below is still that of the first
    // block: 101 + 51 = 152.
    EXPECT_EQ(draw_block(nullptr, 60, 0, 1), 0);
    EXPECT_EQ(video_screen()->writes, 152U); // the turnout starts on the through track
}

// Runs the display dialogue with `answers` and returns what it wrote; the
// picture it showed is then in video_last_picture().
static std::string display(block* first, const std::string& answers)
{
    return converse(answers, [&] { display_block(first); });
}

static const std::string pause_text = "\nPlease press the Enter key to continue..\n";

// The block sits at row 110, column 100. Its parts are the later records of the same name, placed
// 100 columns to the left and right and 50 rows above and below.
TEST_F(DiagramTest, DisplayShowsTheBlockAndItsFourParts)
{
    test_pool pool;
    block* first = make_list(&pool, {"OTHER", "MAIN", "MAIN", "MAIN", "MAIN", "MAIN"});
    block* main = first->next;
    main->left_part = main->right_part = main->top_part = main->bottom_part = 1;
    std::string output = display(first, "main\n");
    EXPECT_EQ(output, "Enter a block name: \nLine diagram of block -> MAIN\n" + pause_text);
    EXPECT_EQ(video_mode(), 2); // Enter went back to text mode
    const video_frame* picture = video_last_picture();
    // Five through tracks of 101 writes each. The three on row 110 touch at columns 100 and 200,
    // which leaves 503 distinct pixels.
    EXPECT_EQ(picture->writes, 505U);
    Pixels expected = horizontal(110, 0, 300);
    for (const Pixel& p : horizontal(60, 100, 200)) {
        expected.insert(p);
    }
    for (const Pixel& p : horizontal(160, 100, 200)) {
        expected.insert(p);
    }
    EXPECT_EQ(lit(picture), expected);
    EXPECT_EQ(expected.size(), 503U);
}

TEST_F(DiagramTest, DisplaySelectsPaletteZeroAndDrawsInColourOne)
{
    test_pool pool;
    block* first = make_list(&pool, {"A"});
    // Starts from another palette, so that reading 0 afterwards shows the dialogue selected it.
    set_palette(1, 1);
    display(first, "a\n");
    EXPECT_EQ(video_palette(), 0);
    EXPECT_EQ(video_last_picture()->pixels[110][150], 1);
}

// A part needs both a flag on the block and a later record of the same name. Sides take records in
// the order left, right, top, bottom, and a record serves one side: with two X records and the top
// and bottom flags set, the top takes the second X and the bottom stays empty.
TEST_F(DiagramTest, DisplayDrawsOnlyThePartsThatFollowTheBlock)
{
    test_pool pool;
    struct {
        const char* name;
        std::vector<std::string> names;
        int flags[4]; // left, right, top, bottom of the first record named X
        const char* answer;
        Pixels expected;
    } cases[] = {
        {"flags without parts", {"X"}, {1, 1, 1, 1}, "x", horizontal(110, 100, 200)},
        {"a part before the block is not its part",
         {"X", "Y", "X"},
         {0, 1, 0, 0},
         "x",
         [] {
             Pixels p = horizontal(110, 100, 300);
             return p;
         }()},
        {"a missing part stops the later sides",
         {"X", "X"},
         {0, 0, 1, 1},
         "x",
         [] {
             Pixels p = horizontal(110, 100, 200);
             for (const Pixel& q : horizontal(60, 100, 200)) {
                 p.insert(q);
             }
             return p;
         }()},
        {"a structure part's name shows its block",
         {"A", "X", "X"},
         {1, 0, 0, 0},
         "X",
         horizontal(110, 0, 200)},
    };
    for (const auto& c : cases) {
        block* first = make_list(&pool, c.names);
        // Flags go on the first X, the record the dialogue finds; the later ones keep theirs clear
        // and are drawn as parts.
        block* x = find_block("X", first);
        x->left_part = static_cast<std::int16_t>(c.flags[0]);
        x->right_part = static_cast<std::int16_t>(c.flags[1]);
        x->top_part = static_cast<std::int16_t>(c.flags[2]);
        x->bottom_part = static_cast<std::int16_t>(c.flags[3]);
        display(first, std::string(c.answer) + "\n");
        EXPECT_EQ(lit(video_last_picture()), c.expected) << c.name;
    }
}

// The left side uses up the second X, so the right flag draws nothing. The part starts at column
// 0, which puts its cross track at column 50.
TEST_F(DiagramTest, TwoBlocksOfOneNameShowTheFirstWithTheSecondAsItsPart)
{
    test_pool pool;
    block* first = make_list(&pool, {"X", "X"});
    first->left_part = 1;
    first->right_part = 1;
    first->next->cross.exists = 1; // the second block, drawn as the first one's left part
    display(first, "x\n");
    Pixels expected = horizontal(110, 0, 200);
    for (int r = 85; r <= 135; ++r) {
        expected.insert({r, 50});
    }
    EXPECT_EQ(lit(video_last_picture()), expected);
}

TEST_F(DiagramTest, AMissingNameGetsTheMessageWithoutGraphics)
{
    test_pool pool;
    // A marker picture: it stays the last one only if no graphics mode is set.
    plot_pixel(0, 0, 1);
    clear_screen();
    // The typed name is put in capitals but the stored one is compared as it is: "main" finds
    // MAIN, while "yard" can't match the lower-case record.
    block* first = make_list(&pool, {"yard", "MAIN"});
    std::string rest;
    // The pause takes a single character, here the x, and leaves the rest of that line unread.
    std::string output = converse("yard\nxmore\n", [&] {
        display_block(first);
        rest = rest_of_input();
    });
    EXPECT_EQ(output, "Enter a block name: \n\aError: Block not found.\n" + pause_text);
    EXPECT_EQ(rest, "more\n");
    EXPECT_EQ(video_mode(), 2);
    EXPECT_EQ(video_last_picture()->writes, 1U);
    // An empty list gives the same message as a name that isn't there.
    output = display(nullptr, "main\n");
    EXPECT_EQ(output, "Enter a block name: \n\aError: Block not found.\n" + pause_text);
    EXPECT_EQ(video_last_picture()->writes, 1U);
    // When input ends before a name is given, the dialogue stops after its prompt, with neither
    // the message nor the pause.
    output = display(first, "");
    EXPECT_EQ(output, "Enter a block name: ");
    EXPECT_EQ(video_last_picture()->writes, 1U);
}

// In braille mode the mask is the offset from U+2800, so 0x01 becomes U+2801, written in UTF-8 as
// e2 a0 81.
TEST(CellGlyph, GivesTheBytesOfOneCellAndTheirCount)
{
    struct glyph_case {
        unsigned mask;
        bool ascii;
        std::string bytes;
    };
    const glyph_case cases[] = {
        {0, false, " "}, // nothing lit: a blank in either character set
        {0, true, " "},
        {0xFF, false, "\xe2\xa3\xbf"}, // every dot: the full braille cell, three bytes
        {0x01, false, "\xe2\xa0\x81"},
        {0xFF, true, std::string(1, cell_ascii_glyph(0xFF))}, // one byte outside UTF-8
    };
    for (const glyph_case& c : cases) {
        char out[4] = {};
        // The returned count sets the length of the string, so the check doesn't depend on a
        // terminator in the buffer.
        std::size_t count = cell_glyph(c.mask, c.ascii, out);
        EXPECT_EQ(std::string(out, count), c.bytes) << c.mask << (c.ascii ? " ascii" : "");
    }
    // The table compares the full ASCII cell with the function's own answer, so this check is what
    // shows it isn't blank.
    EXPECT_NE(cell_ascii_glyph(0xFF), ' ');
}
