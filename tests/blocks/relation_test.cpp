// The roles of records: a part right behind its block, a part further on
// behind another block, and a flag whose part is not there.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "blocks/relation.h"
#include "support/lists.h"
#include "support/memory_file.h"

namespace {

const std::string zeros = " 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\r\n";

std::string line(const char* name, const char* flags)
{
    return std::string(name) + "   150.00 FEET 1 30 0 " + flags + zeros;
}

} // namespace

TEST(Roles, APartIsTheNextRecordOfItsBlocksNameWhereverItStands)
{
    struct {
        const char* name;
        std::string file;
        std::vector<int> sides;   // each record's side, -1 for a block
        std::vector<long> owners; // each record's block's place, -1 for a block
        std::vector<int> missing; // each record's first missing side
    } cases[] = {
        {"right behind", line("MAIN", "1 0 0 0") + line("MAIN", "0 1 0 0"), {-1, 0}, {-1, 0}, {-1, -1}},
        {"behind another block",
         line("MAIN", "1 0 1 0") + line("YARD", "0 0 0 0") + line("MAIN", "0 1 0 0") +
             line("MAIN", "0 0 0 1"),
         {-1, -1, 0, 2},
         {-1, -1, 0, 0},
         {-1, -1, -1, -1}},
        {"not there", line("MAIN", "0 1 0 0") + line("YARD", "1 0 0 0"), {-1, -1}, {-1, -1}, {1, 0}},
    };
    for (const auto& c : cases) {
        test_pool pool;
        block* list = load_bytes(&pool, c.file);
        std::vector<record_role> roles = roles_of(list);
        ASSERT_EQ(roles.size(), c.sides.size()) << c.name;
        for (std::size_t i = 0; i < roles.size(); ++i) {
            EXPECT_EQ(roles[i].side, c.sides[i]) << c.name << ", record " << i;
            EXPECT_EQ(roles[i].owner_index, c.owners[i]) << c.name << ", record " << i;
            EXPECT_EQ(roles[i].missing_side, c.missing[i]) << c.name << ", record " << i;
        }
    }
}

TEST(Sides, HaveTheirNamesAndNothingElseHasOne)
{
    const char* names[] = {"left", "right", "top", "bottom"};
    for (int side = 0; side < SIDE_COUNT; ++side) {
        EXPECT_STREQ(side_name(side), names[side]);
        EXPECT_EQ(side_of_name(names[side]), side);
    }
    EXPECT_STREQ(side_name(-1), "?");
    EXPECT_STREQ(side_name(SIDE_COUNT), "?");
    EXPECT_EQ(side_of_name("middle"), -1);
}
