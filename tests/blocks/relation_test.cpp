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

TEST(Roles, ALargeListWorkedOutInTwoHalvesHasTheRolesOfOneWorkedOutWhole)
{
    // Far more records than a list is halved from, each case with something at the middle: a block
    // and its parts across it and another in the second half, a block in the first half whose part
    // stands in the second, and a
    // flag with no part at all in the first half.
    const int count = 100000;
    auto layout = [&](int special) {
        std::string file;
        for (int i = 0; i < count; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "N%d", i % 1000000);
            if ((i == count / 2 - 1 || i == count * 3 / 4) && special == 0) {
                file += line(name, "1 1 0 0") + line(name, "0 1 0 0") + line(name, "1 0 0 0");
                ++i;
            } else if (i == 10 && special == 1) {
                file += line("FAR", "0 0 1 0");
            } else if (i == count - 10 && special == 1) {
                file += line("FAR", "0 0 0 1");
            } else if (i == 20 && special == 2) {
                file += line("LONE", "0 0 0 1");
            } else {
                file += line(name, "0 0 0 0");
            }
        }
        return file;
    };
    for (int special = 0; special < 3; ++special) {
        test_pool pool;
        block* list = load_bytes(&pool, layout(special));
        std::vector<record_role> halved = roles_of(list);
        std::vector<record_role> whole = roles_of_span(list, -1);
        ASSERT_EQ(halved.size(), whole.size()) << special;
        long parts = 0;
        for (std::size_t k = 0; k < whole.size(); ++k) {
            ASSERT_EQ(halved[k].record, whole[k].record) << special << ", record " << k;
            EXPECT_EQ(halved[k].side, whole[k].side) << special << ", record " << k;
            EXPECT_EQ(halved[k].owner, whole[k].owner) << special << ", record " << k;
            EXPECT_EQ(halved[k].owner_index, whole[k].owner_index) << special << ", record " << k;
            EXPECT_EQ(halved[k].missing_side, whole[k].missing_side) << special << ", record " << k;
            for (int side = 0; side < SIDE_COUNT; ++side) {
                EXPECT_EQ(halved[k].parts[side], whole[k].parts[side]) << special << ", record " << k;
            }
            parts += whole[k].side >= 0 ? 1 : 0;
        }
        EXPECT_EQ(parts, special == 0 ? 4 : special == 1 ? 1 : 0) << special;
    }
}
