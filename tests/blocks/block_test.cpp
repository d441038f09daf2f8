/*
 * Checks the record pool and the linked list built from its records. The pool tests follow records
 * through being handed out, given back and freed, and look at the pool's own counters to tell
 * whether new memory was taken. The list tests check the links in both directions and the
 * searching by name. Each test has its own pool, so no state passes from one to another.
 */
#include "blocks/block.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "support/console.h"
#include "support/lists.h"

using Names = std::vector<std::string>;

TEST(NewBlock, GivesAZeroedUnlinkedRecordAndWritesNothing)
{
    test_pool pool;
    block* record = nullptr;
    std::string output = converse("", [&] { record = new_block(&pool); });
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(output, "");
    EXPECT_STREQ(record->name, "");
    EXPECT_EQ(record->prev, nullptr);
    EXPECT_EQ(record->next, nullptr);
    EXPECT_EQ(record->right_to_bottom.direction, 0);
}

// The chunk that holds `record`, as the records' addresses tell it: records
// of one chunk stand one after the other.
static bool one_after_the_other(const std::vector<block*>& records, std::size_t from, std::size_t to)
{
    for (std::size_t i = from + 1; i < to; ++i) {
        // Pointer steps count whole records, so + 1 is the record directly behind.
        if (records[i] != records[i - 1] + 1) {
            return false;
        }
    }
    return true;
}

// All 5000 records are filled before any is read back, so a record overlapping another would show
// up as a changed name or number.
TEST(BlockPool, HandsOutSeparateRecordsChunkByChunk)
{
    test_pool pool;
    std::vector<block*> records;
    for (int i = 0; i < 5000; ++i) {
        block* record = new_block(&pool);
        ASSERT_NE(record, nullptr);
        std::snprintf(record->name, sizeof record->name, "R%d", i);
        record->right_to_bottom.direction = static_cast<std::int16_t>(i);
        records.push_back(record);
    }
    // Chunks of 8, 16, 32, ... records: each one whole, none overlapping another.
    EXPECT_TRUE(one_after_the_other(records, 0, 8));
    // Chunk bounds are running sums: 8, 8 + 16 = 24, 24 + 32 = 56. The chunk that starts at 2040
    // holds 2048 records and ends at 4088.
    EXPECT_TRUE(one_after_the_other(records, 8, 24));
    EXPECT_TRUE(one_after_the_other(records, 24, 56));
    EXPECT_TRUE(one_after_the_other(records, 2040, 4088));
    for (int i = 0; i < 5000; ++i) {
        EXPECT_EQ(records[i]->name, "R" + std::to_string(i));
        EXPECT_EQ(records[i]->right_to_bottom.direction, i);
    }
    // The last chunk starts at record 4088 and has room for 4096, which covers the rest of the
    // 5000.
    EXPECT_EQ(pool.grown, 4096U);
}

TEST(BlockPool, ARecordGivenBackIsHandedOutAgainZeroed)
{
    test_pool pool;
    block* first = make_list(&pool, {"A", "B", "C"});
    block* second = first->next;
    block* third = second->next;
    release_block(&pool, second);
    release_block(&pool, third);
    // The one given back last comes first; no new memory is taken for either.
    block* again = new_block(&pool);
    // Released records come back last in, first out: third was given back after second. The name
    // "C" it carried must be gone.
    EXPECT_EQ(again, third);
    EXPECT_STREQ(again->name, "");
    EXPECT_EQ(again->prev, nullptr);
    EXPECT_EQ(new_block(&pool), second);
    // The first chunk has 8 records and the list took three. The two reused ones don't lower the
    // count, so 5 are left.
    EXPECT_EQ(pool.left, 8U - 3U);
}

TEST(BlockPool, KeepsChunksWithinTheLargestSizeAndStartsAgainWhenFreed)
{
    test_pool pool;
    // With room for one record in a chunk, each request has to take a new chunk and leaves nothing
    // over, which the counters confirm on every round.
    pool.largest = 1;
    std::vector<block*> records;
    for (int i = 0; i < 4; ++i) {
        records.push_back(make_block(&pool, "ONE"));
        EXPECT_EQ(pool.grown, 1U);
        EXPECT_EQ(pool.left, 0U);
    }
    free_pool(&pool);
    EXPECT_EQ(pool.chunks, nullptr);
    EXPECT_EQ(pool.spare, nullptr);
    EXPECT_EQ(pool.largest, 1U); // a setting, not memory
    // A freed pool must still be usable: the next request starts a fresh chunk.
    EXPECT_NE(new_block(&pool), nullptr);
    free_pool(&pool);
    free_pool(&pool); // an empty pool frees nothing
    EXPECT_EQ(pool.chunks, nullptr);
}

TEST(BlockPool, AChunkFilledApartJoinsThePoolAndGoesWithIt)
{
    test_pool pool;
    block* first = make_list(&pool, {"OWN"});
    block_chunk* chunk = new_chunk(100);
    ASSERT_NE(chunk, nullptr);
    block* records = chunk_records(chunk);
    for (int i = 0; i < 60; ++i) { // filled in part: the rest stays unused
        // Every record is given a cleared value before its name is set and it is linked, as
        // new_block is not involved here to do it.
        records[i] = block{};
        std::snprintf(records[i].name, sizeof records[i].name, "C%d", i);
        append_block(&records[i], first);
    }
    // From here the pool owns the chunk, so free_pool releases it and the test must not call
    // free_chunk on it.
    adopt_chunk(&pool, chunk);
    EXPECT_EQ(pool.adopted, static_cast<void*>(chunk));
    // One record from the pool plus the 60 from the chunk; the 40 unfilled ones never enter the
    // list.
    EXPECT_EQ(list_names(first).size(), 61U);
    EXPECT_EQ(list_names(first).back(), "C59");
    // A chunk no pool took is released on its own; the leak check holds both to it.
    free_chunk(new_chunk(10));
    // Null is accepted and does nothing.
    free_chunk(nullptr);
    free_pool(&pool);
    EXPECT_EQ(pool.adopted, nullptr);
}

TEST(AppendBlock, ToAnEmptyListReturnsTheRecordUnlinked)
{
    test_pool pool;
    block* record = make_block(&pool, "A");
    record->prev = record; // stale links must be cleared
    record->next = record;
    block* first = append_block(record, nullptr);
    EXPECT_EQ(first, record);
    EXPECT_EQ(record->prev, nullptr);
    EXPECT_EQ(record->next, nullptr);
}

// The third record is appended through the first, not the second, so append_block has to find the
// end of the list itself.
TEST(AppendBlock, LinksBothWaysAndKeepsTheFirstRecord)
{
    test_pool pool;
    block* first = make_block(&pool, "A");
    block* second = make_block(&pool, "B");
    EXPECT_EQ(append_block(second, first), first);
    EXPECT_EQ(first->next, second);
    EXPECT_EQ(second->prev, first);
    EXPECT_EQ(second->next, nullptr);
    block* third = make_block(&pool, "C");
    EXPECT_EQ(append_block(third, first), first);
    EXPECT_EQ(list_names(first), (Names{"A", "B", "C"}));
}

TEST(FindBlock, MatchesWholeNamesExactlyAndOnlyForwards)
{
    test_pool pool;
    block* first = make_list(&pool, {"ABC", "YARD", "MAIN", "YARD"});
    block* earlier = first->next;
    block* later = first->next->next->next;
    // The two YARD records tell which match is returned. Starting at the record after a hit finds
    // the next one, and starting after the last record, which is null, finds none.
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
        // The name is printed on failure, since all cases share this one check.
        EXPECT_EQ(find_block(c.name, c.from), c.expected) << c.name;
    }
}
