/*
 * Checks the text table of blocks by loading data file lines from memory, collecting what the
 * table writer hands out and comparing it with the expected text, spaces included.
 */
#include "services/list.h"

#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

#include "support/lists.h"
#include "support/memory_file.h"

static std::string table_of(const std::string& file, bool bold = false)
{
    test_pool pool;
    block* list = load_bytes(&pool, file);
    std::string text;
    // The writer gives its text in pieces, joined here in the order they come. The callback
    // answers true to each, and the writer must then report success itself.
    EXPECT_TRUE(write_block_table(list, bold, [&](const std::string& piece) {
        text += piece;
        return true;
    }));
    return text;
}

TEST(List, ShowsABlockWithAllFourPartsAndAllSideTracks)
{
    // A part's side is the opposite of the side it adjoins: the first METER line has 0 1 0 0 for
    // left, right, top and bottom, so it adjoins on the right and is shown as the left part.
    const std::string file =
        "MAIN  1234.50 FEET 1 40 0 1 1 1 1 1 1 40 0 1 1 40 0 1 0 40 1 1 1 40 0 1 1 40 0\r\n"
        "MAIN   500.00 METER 0 25 3 0 1 0 0 1 1 20 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\r\n"
        "MAIN   500.00 METER 0 25 1 1 0 0 0 0 0 0 0 1 1 20 0 0 0 0 0 0 0 0 0 1 1 20 0\r\n"
        "MAIN   500.00 METER 0 25 2 0 0 0 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\r\n"
        "MAIN   500.00 METER 1 25 0 0 0 1 0 0 0 0 0 0 0 0 0 1 1 20 0 1 1 20 0 0 0 0 0\r\n"
        "\x1b[2J 100.00 FEET 1 5 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\r\n";
    // Columns are as wide as their longest cell: "  bottom part" takes 13 characters, and two
    // spaces put the lengths at column 15, counted from 0. The escape byte in the last name comes
    // out as "?", so the name cannot clear the terminal's screen.
    EXPECT_EQ(
        table_of(file),
        "NAME            LENGTH  UNIT   THROUGH TRACK                ADJOINS                SIDE TRACKS\n"
        "MAIN           1234.50  FEET   CTC 40 mph                   left right top bottom  cross left-top "
        "right-top left-bottom right-bottom\n"
        "  left part     500.00  METER  ABS 25 mph, both directions  right                  cross\n"
        "  right part    500.00  METER  ABS 25 mph, left to right    left                   left-top "
        "right-bottom\n"
        "  top part      500.00  METER  ABS 25 mph, right to left    bottom                 -\n"
        "  bottom part   500.00  METER  CTC 25 mph                   top                    right-top "
        "left-bottom\n"
        "?[2J            100.00  FEET   CTC 5 mph                    -                      -\n");
    EXPECT_EQ(table_of("").substr(0, 4), "NAME");
    // The code for bold is four bytes long, so eight characters cover it and the heading's first
    // word.
    EXPECT_EQ(table_of("", true).substr(0, 8), "\x1b[1mNAME");
}

// In A, "1 40 2" reads as CTC, 40 mph, right to left; the 0 in B's "1 40 0" adds no words.
TEST(List, ATrackShowsADirectionWhereverItHasOne)
{
    // A hand-edited file: a direction under CTC, and none under ABS, are shown as they stand.
    EXPECT_EQ(table_of("A  150.00 FEET 1 40 2 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\r\n"
                       "B  150.00 FEET 1 40 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\r\n"),
              "NAME  LENGTH  UNIT  THROUGH TRACK              ADJOINS  SIDE TRACKS\n"
              "A     150.00  FEET  CTC 40 mph, right to left  -        -\n"
              "B     150.00  FEET  CTC 40 mph                 -        -\n");
}
