#include "blocks/block.h"

#include <gtest/gtest.h>

#include "support/console.h"
#include "support/lists.h"

using Names = std::vector<std::string>;

TEST(NewBlock, GivesAZeroedUnlinkedRecordAndWritesNothing)
{
    block* record = nullptr;
    std::string output = converse("", [&] { record = new_block(); });
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(output, "");
    EXPECT_STREQ(record->name, "");
    EXPECT_EQ(record->prev, nullptr);
    EXPECT_EQ(record->next, nullptr);
    EXPECT_EQ(record->right_to_bottom.direction, 0);
    delete record;
}

TEST(AppendBlock, ToAnEmptyListReturnsTheRecordUnlinked)
{
    block* record = make_block("A");
    record->prev = record; // stale links must be cleared
    record->next = record;
    block* first = append_block(record, nullptr);
    EXPECT_EQ(first, record);
    EXPECT_EQ(record->prev, nullptr);
    EXPECT_EQ(record->next, nullptr);
    free_blocks(first);
}

TEST(AppendBlock, LinksBothWaysAndKeepsTheFirstRecord)
{
    block* first = make_block("A");
    block* second = make_block("B");
    EXPECT_EQ(append_block(second, first), first);
    EXPECT_EQ(first->next, second);
    EXPECT_EQ(second->prev, first);
    EXPECT_EQ(second->next, nullptr);
    block* third = make_block("C");
    EXPECT_EQ(append_block(third, first), first);
    EXPECT_EQ(list_names(first), (Names{"A", "B", "C"}));
    free_blocks(first);
}

TEST(FindBlock, MatchesWholeNamesExactlyAndOnlyForwards)
{
    block* first = make_list({"ABC", "YARD", "MAIN", "YARD"});
    block* earlier = first->next;
    block* later = first->next->next->next;
    struct {
        const char* name;
        block* from;
        block* expected;
    } cases[] = {
        {"YARD", first, earlier},       {"YARD", earlier->next, later},
        {"YARD", later->next, nullptr}, {"ABC", earlier, nullptr}, // never looks back
        {"AB", first, nullptr},                                    // a prefix is not the name
        {"ABCD", first, nullptr},       {"Abc", first, nullptr},   // case counts
        {"MAIN", nullptr, nullptr},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(find_block(c.name, c.from), c.expected) << c.name;
    }
    free_blocks(first);
}

TEST(FreeBlocks, ReleasesEveryRecordAndAcceptsTheEmptyList)
{
    free_blocks(nullptr);
    // The sanitizer's leak check fails the run if any record is left.
    free_blocks(make_list({"A", "B", "C", "D"}));
}
