// The editor's diagram pane without a terminal: a block with every part
// fills the pane to the edges of the dimension that bounds it, and the
// record marked is the one whose cells are told apart.
#include <algorithm>
#include <gtest/gtest.h>
#include <string>

#include "blocks/relation.h"
#include "blocks/tracks.h"
#include "editor/editor_diagram.h"
#include "support/lists.h"

namespace {

// MAIN with a part on every side, each track of each record there.
block* main_with_every_part(block_pool* pool)
{
    block* first = make_list(pool, {"MAIN", "MAIN", "MAIN", "MAIN", "MAIN"});
    int side = -1;
    for (block* r = first; r != nullptr; r = r->next, ++side) {
        for (side_track* t :
             {&r->cross, &r->left_to_top, &r->right_to_top, &r->left_to_bottom, &r->right_to_bottom}) {
            t->exists = 1;
        }
        if (side >= 0) {
            set_side_flag(first, side, 1);
            set_side_flag(r, opposite_side(side), 1);
        }
    }
    return first;
}

bool column_drawn(const pane_picture& pane, int column)
{
    for (int r = 0; r < pane.rows; ++r) {
        if (pane.masks[pane_cell(pane, r, column)] != 0) {
            return true;
        }
    }
    return false;
}

bool row_drawn(const pane_picture& pane, int row)
{
    for (int c = 0; c < pane.columns; ++c) {
        if (pane.masks[pane_cell(pane, row, c)] != 0) {
            return true;
        }
    }
    return false;
}

} // namespace

TEST(EditorDiagram, ABlockWithEveryPartReachesTheEdgesOfThePaneThatBoundIt)
{
    test_pool pool;
    block* first = main_with_every_part(&pool);
    struct {
        const char* name;
        int rows, columns;
        bool wide; // the width bounds the picture, else the height
    } cases[] = {
        {"narrow", 50, 20, true},
        {"low", 6, 160, false},
        {"a pane below the table", 10, 70, false},
    };
    for (const auto& c : cases) {
        pane_picture pane = draw_pane(first, nullptr, -1, c.rows, c.columns);
        ASSERT_EQ(pane.masks.size(), static_cast<std::size_t>(c.rows * c.columns)) << c.name;
        EXPECT_GT(pane.scale, 0.0) << c.name;
        EXPECT_DOUBLE_EQ(pane.scale, pane_scale(c.rows, c.columns)) << c.name;
        if (c.wide) {
            EXPECT_TRUE(column_drawn(pane, 0)) << c.name;
            EXPECT_TRUE(column_drawn(pane, c.columns - 1)) << c.name;
            EXPECT_FALSE(row_drawn(pane, 0)) << c.name << ": centred in the height";
        } else {
            EXPECT_TRUE(row_drawn(pane, 0)) << c.name;
            EXPECT_TRUE(row_drawn(pane, c.rows - 1)) << c.name;
            EXPECT_FALSE(column_drawn(pane, 0)) << c.name << ": centred in the width";
        }
        for (bool mark : pane.marked) {
            EXPECT_FALSE(mark) << c.name << ": nothing marked";
        }
    }
}

// The mean column of the cells marked, or -1 for none.
double marked_column(const pane_picture& pane)
{
    double sum = 0;
    int count = 0;
    for (int r = 0; r < pane.rows; ++r) {
        for (int c = 0; c < pane.columns; ++c) {
            if (pane.marked[pane_cell(pane, r, c)]) {
                sum += c;
                ++count;
            }
        }
    }
    return count > 0 ? sum / count : -1;
}

TEST(EditorDiagram, OnlyTheMarkedRecordsCellsAreMarked)
{
    test_pool pool;
    block* first = main_with_every_part(&pool);
    pane_picture none = draw_pane(first, nullptr, -1, 20, 60);
    pane_picture owner = draw_pane(first, first, -1, 20, 60);
    pane_picture left = draw_pane(first, first->next, -1, 20, 60);
    pane_picture right = draw_pane(first, first->next->next, -1, 20, 60);
    pane_picture cross = draw_pane(first, first, TRACK_CROSS, 20, 60);
    for (const pane_picture* p : {&owner, &left, &right, &cross}) {
        EXPECT_EQ(p->masks, none.masks) << "marking changes no dot";
        for (std::size_t k = 0; k < p->masks.size(); ++k) {
            EXPECT_TRUE(!p->marked[k] || p->masks[k] != 0) << "an empty cell is never marked";
        }
    }
    // The left part is marked left of the block, the right part right of it.
    double middle = marked_column(owner);
    EXPECT_GT(middle, 0);
    EXPECT_LT(marked_column(left), middle - 5);
    EXPECT_GT(marked_column(right), middle + 5);
    // A track alone marks fewer cells than its whole record.
    auto count = [](const pane_picture& p) { return std::count(p.marked.begin(), p.marked.end(), true); };
    EXPECT_GT(count(cross), 0);
    EXPECT_LT(count(cross), count(owner));
    pane_picture empty = draw_pane(nullptr, nullptr, -1, 20, 60);
    EXPECT_EQ(empty.masks, std::vector<unsigned>(20 * 60, 0U));
}
