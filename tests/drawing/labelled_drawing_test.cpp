// The labelled drawing's model on the densest block: all five side tracks
// and four parts, each with all five of theirs.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "drawing/labelled_drawing.h"
#include "support/lists.h"
#include "support/memory_file.h"

namespace {

// MAIN under CTC with every side track, its parts under ABS with theirs.
const std::string densest =
    "MAIN  1234.50 FEET 1 40 0 1 1 1 1 1 1 40 0 1 0 25 3 1 1 45 0 1 0 25 1 1 1 35 0\r\n"
    "MAIN   500.00 METER 0 25 3 0 1 0 0 1 1 20 0 1 0 20 3 1 0 20 1 1 0 20 2 1 0 20 3\r\n"
    "MAIN   500.00 METER 0 30 1 1 0 0 0 1 1 20 0 1 1 20 0 1 1 20 0 1 1 20 0 1 1 20 0\r\n"
    "MAIN   400.00 METER 0 35 2 0 0 0 1 1 1 20 0 1 1 20 0 1 1 20 0 1 1 20 0 1 1 20 0\r\n"
    "MAIN   300.00 FEET 1 50 0 0 0 1 0 1 1 20 0 1 1 20 0 1 1 20 0 1 1 20 0 1 1 20 0\r\n";

} // namespace

TEST(LabelledDrawing, EveryTrackAndRecordIsLabelledAndNoLabelMeetsALineOrAnother)
{
    test_pool pool;
    block* list = load_bytes(&pool, densest);
    labelled_drawing drawing = draw_labelled(list);
    std::vector<std::string> texts;
    for (const drawing_label& label : drawing.labels) {
        texts.push_back(label.text);
    }
    // Five records with six tracks each, and the five records themselves.
    ASSERT_EQ(drawing.labels.size(), 35U);
    const std::vector<std::string> expected_records = {"MAIN 1234.50 FEET", "left part 500.00 METER",
                                                       "right part 500.00 METER", "top part 400.00 METER",
                                                       "bottom part 300.00 FEET"};
    for (const std::string& record : expected_records) {
        EXPECT_EQ(std::count(texts.begin(), texts.end(), record), 1) << record;
    }
    // The block's tracks: its through track, and a direction as arrows under ABS.
    EXPECT_NE(std::find(texts.begin(), texts.end(), "CTC 40"), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "ABS 25 \xe2\x86\x95"),
              texts.end()); // left-top: both ways
    EXPECT_NE(std::find(texts.begin(), texts.end(), "ABS 25 \xe2\x86\x93"),
              texts.end()); // right-top: top to bottom
    EXPECT_NE(std::find(texts.begin(), texts.end(), "ABS 25 \xe2\x86\x94"),
              texts.end()); // the left part's through
    EXPECT_NE(std::find(texts.begin(), texts.end(), "ABS 30 \xe2\x86\x92"), texts.end()); // the right part's
    EXPECT_NE(std::find(texts.begin(), texts.end(), "ABS 35 \xe2\x86\x90"), texts.end()); // the top part's
    EXPECT_NE(std::find(texts.begin(), texts.end(), "CTC 50"), texts.end());              // the bottom part's
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "CTC 20"), 16);
    for (std::size_t i = 0; i < drawing.labels.size(); ++i) {
        const drawing_label& a = drawing.labels[i];
        EXPECT_GE(a.x, 0.0);
        EXPECT_GE(a.y, 0.0);
        EXPECT_LE(a.x + a.width, drawing.width);
        EXPECT_LE(a.y + a.height, drawing.height);
        for (const drawing_line& line : drawing.lines) {
            EXPECT_FALSE(line_meets_box(line, a.x, a.y, a.width, a.height, 0.0)) << a.text;
        }
        for (std::size_t k = i + 1; k < drawing.labels.size(); ++k) {
            const drawing_label& b = drawing.labels[k];
            bool apart = a.x + a.width <= b.x || b.x + b.width <= a.x || a.y + a.height <= b.y ||
                         b.y + b.height <= a.y;
            EXPECT_TRUE(apart) << a.text << " and " << b.text;
        }
    }
}

// A track's label is read as its own track's: that track is clearly the
// nearest line to it, or a leader runs from the label to that track.
TEST(LabelledDrawing, EveryTrackLabelStandsByItsOwnTrack)
{
    test_pool pool;
    for (const std::string& layout :
         {densest, std::string("MAIN 150.00 FEET 1 40 0 0 0 0 0 1 1 40 0 1 1 40 0 "
                               "1 1 40 0 1 1 40 0 1 1 40 0\r\n")}) {
        block* list = load_bytes(&pool, layout);
        labelled_drawing drawing = draw_labelled(list);
        for (const drawing_label& label : drawing.labels) {
            if (label.what != drawing_label::TRACK) {
                EXPECT_EQ(label.line, -1);
                continue;
            }
            ASSERT_GE(label.line, 0);
            const drawing_line& own = drawing.lines[static_cast<std::size_t>(label.line)];
            double mine = line_box_distance(own, label.x, label.y, label.width, label.height);
            bool nearest = true;
            for (std::size_t i = 0; i < drawing.lines.size(); ++i) {
                double other =
                    line_box_distance(drawing.lines[i], label.x, label.y, label.width, label.height);
                nearest = nearest && (static_cast<int>(i) == label.line || other >= mine + NEAREST_BY);
            }
            // A leader starts at the label and ends on its own track, at a point no other track has.
            auto near = [](const drawing_line& line, double x, double y, double within) {
                return line_box_distance(line, x - 0.1, y - 0.1, 0.2, 0.2) < within;
            };
            bool led =
                std::any_of(drawing.leaders.begin(), drawing.leaders.end(), [&](const drawing_line& l) {
                    bool on_other = false;
                    for (std::size_t i = 0; i < drawing.lines.size(); ++i) {
                        on_other = on_other || (static_cast<int>(i) != label.line &&
                                                near(drawing.lines[i], l.x2, l.y2, 3.0));
                    }
                    return line_box_distance(l, label.x, label.y, label.width, label.height) < 1.0 &&
                           near(own, l.x2, l.y2, 0.5) && !on_other;
                });
            EXPECT_TRUE(nearest || led) << label.text << " at " << label.x << "," << label.y;
            // No leader crosses another label.
            for (const drawing_line& l : drawing.leaders) {
                bool mine_leads = line_box_distance(l, label.x, label.y, label.width, label.height) < 1.0;
                EXPECT_TRUE(mine_leads ||
                            !line_meets_box(l, label.x, label.y, label.width, label.height, 0.0))
                    << "a leader crosses " << label.text;
            }
        }
    }
    // The drawing is cut to what it holds: a block alone is smaller than one with all four parts.
    block* alone =
        load_bytes(&pool, "YARD 150.00 FEET 1 40 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\r\n");
    EXPECT_LT(draw_labelled(alone).width, draw_labelled(load_bytes(&pool, densest)).width / 2);
    EXPECT_LT(draw_labelled(alone).height, draw_labelled(load_bytes(&pool, densest)).height / 2);
}

TEST(LabelledDrawing, EachRecordIsASegmentOfItsOwn)
{
    test_pool pool;
    block* list = load_bytes(&pool, densest);
    labelled_drawing drawing = draw_labelled(list);
    // The through tracks are the horizontal lines longer than a tick; where
    // the block and its left and right parts meet, their ends stand apart.
    std::vector<drawing_line> through;
    for (const drawing_line& line : drawing.lines) {
        if (line.y1 == line.y2 && std::abs(line.x2 - line.x1) > 100) {
            through.push_back(line);
        }
    }
    ASSERT_EQ(through.size(), 5U);
    for (const drawing_line& a : through) {
        for (const drawing_line& b : through) {
            bool next_to = &a != &b && a.y1 == b.y1 && std::abs(a.x2 - b.x1) < 50;
            if (next_to) {
                EXPECT_GE(b.x1 - a.x2, 8.0) << "the ends at " << a.x2 << " and " << b.x1;
            }
        }
    }
    // A gap at every point where two records' tracks would meet: no two lines share an end.
    for (std::size_t i = 0; i < drawing.lines.size(); ++i) {
        for (std::size_t k = i + 1; k < drawing.lines.size(); ++k) {
            const drawing_line& a = drawing.lines[i];
            const drawing_line& b = drawing.lines[k];
            for (auto [ax, ay] : {std::pair{a.x1, a.y1}, std::pair{a.x2, a.y2}}) {
                for (auto [bx, by] : {std::pair{b.x1, b.y1}, std::pair{b.x2, b.y2}}) {
                    if (std::abs(ax - bx) < 0.5 && std::abs(ay - by) < 0.5) {
                        ADD_FAILURE() << "two lines meet at " << ax << "," << ay;
                    }
                }
            }
        }
    }
}

TEST(LabelledDrawing, TheSvgIsOneDocumentWithItsLabelsAndNoExternalResource)
{
    test_pool pool;
    block* list =
        load_bytes(&pool, "A<&>\xe9 150.00 FEET 0 15 3 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\r\n");
    std::string svg = labelled_svg(draw_labelled(list));
    EXPECT_EQ(svg.rfind("<svg xmlns=\"http://www.w3.org/2000/svg\"", 0), 0U);
    EXPECT_NE(svg.find("<title>Block A&lt;&amp;&gt;\xc3\xa9</title>"), std::string::npos);
    EXPECT_NE(svg.find(">ABS 15 \xe2\x86\x94</text>"), std::string::npos);
    // The record's own label stands out; a track's does not.
    EXPECT_NE(svg.find("font-weight=\"bold\">A&lt;&amp;&gt;\xc3\xa9 150.00 FEET</text>"), std::string::npos)
        << svg;
    EXPECT_EQ(svg.find("font-weight=\"bold\">ABS"), std::string::npos);
    // A label's box is as wide as the characters it shows, an arrow one of them.
    labelled_drawing drawn = draw_labelled(list);
    auto arrowed = std::find_if(drawn.labels.begin(), drawn.labels.end(),
                                [](const drawing_label& l) { return l.text == "ABS 15 \xe2\x86\x94"; });
    ASSERT_NE(arrowed, drawn.labels.end());
    EXPECT_DOUBLE_EQ(arrowed->width, 8 * 0.6 * LABEL_SIZE);
    EXPECT_EQ(svg.find("href"), std::string::npos);
    // The white ground covers the whole view, the drawing cut to a block alone.
    labelled_drawing alone = draw_labelled(list);
    char ground[128];
    std::snprintf(ground, sizeof ground, "<rect x=\"0\" y=\"0\" width=\"%.1f\" height=\"%.1f\"", alone.width,
                  alone.height);
    EXPECT_EQ(svg.find(ground), svg.find("<rect"));
    char view[128];
    std::snprintf(view, sizeof view, "viewBox=\"0 0 %.1f %.1f\"", alone.width, alone.height);
    EXPECT_NE(svg.find(view), std::string::npos) << view;
    EXPECT_EQ(std::count(svg.begin(), svg.end(), '<') - std::count(svg.begin(), svg.end(), '>'), 0);
}

TEST(LabelledDrawing, OnlyTheThreeDirectionsHaveAnArrow)
{
    // A hand-edited file may hold any number there: those of no direction show none.
    const struct {
        bool through;
        int direction;
        const char* arrow;
    } cases[] = {
        {true, 1, "\u2192"},  {true, 2, "\u2190"},  {true, 3, "\u2194"}, {false, 1, "\u2193"},
        {false, 2, "\u2191"}, {false, 3, "\u2195"}, {true, 0, ""},       {false, 0, ""},
        {true, 4, ""},        {false, 4, ""},       {true, -1, ""},      {false, 32767, ""},
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(direction_arrow(c.through, c.direction), c.arrow) << c.through << " " << c.direction;
    }
}
