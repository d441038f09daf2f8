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

TEST(Roles, ALargeListWorkedOutInPiecesHasTheRolesOfOneWorkedOutWhole)
{
    // Records of three pieces, each case with something at the cuts: blocks and their parts
    // across each, a run of one name across one, a block in the first piece whose part stands in
    // the last, a flag with no part at all in the middle piece, and one in the last.
    const long count = 2 * ROLES_A_PIECE + 5000;
    auto layout = [&](int special) {
        std::string file;
        for (long i = 0; i < count; ++i) {
            char name[24];
            std::snprintf(name, sizeof name, "N%ld", i);
            bool at_cut = i % ROLES_A_PIECE == ROLES_A_PIECE - 1;
            if (at_cut && special == 0) {
                file += line(name, "1 1 0 0") + line(name, "0 1 0 0") + line(name, "1 0 0 0");
                i += 2;
            } else if (i > ROLES_A_PIECE - 3 && i < ROLES_A_PIECE + 3 && special == 1) {
                file += line("SAME", "0 0 0 0");
            } else if (i == 10 && special == 2) {
                file += line("FAR", "0 0 1 0");
            } else if (i == count - 10 && special == 2) {
                file += line("FAR", "0 0 0 1");
            } else if (i == ROLES_A_PIECE + 20 && special == 3) {
                file += line("LONE", "0 0 0 1");
            } else if (i == count - 20 && special == 4) {
                file += line("LONE", "0 0 0 1");
            } else {
                file += line(name, "0 0 0 0");
            }
        }
        return file;
    };
    const long parts_of_case[] = {4, 0, 1, 0, 0};
    for (int special = 0; special < 5; ++special) {
        test_pool pool;
        block* list = load_bytes(&pool, layout(special));
        std::vector<record_role> pieced = roles_of(list);
        std::vector<record_role> whole = roles_of_span(list, -1);
        ASSERT_EQ(pieced.size(), whole.size()) << special;
        long parts = 0;
        long missing = 0;
        for (std::size_t k = 0; k < whole.size(); ++k) {
            ASSERT_EQ(pieced[k].record, whole[k].record) << special << ", record " << k;
            EXPECT_EQ(pieced[k].side, whole[k].side) << special << ", record " << k;
            EXPECT_EQ(pieced[k].owner, whole[k].owner) << special << ", record " << k;
            EXPECT_EQ(pieced[k].owner_index, whole[k].owner_index) << special << ", record " << k;
            EXPECT_EQ(pieced[k].missing_side, whole[k].missing_side) << special << ", record " << k;
            for (int side = 0; side < SIDE_COUNT; ++side) {
                EXPECT_EQ(pieced[k].parts[side], whole[k].parts[side]) << special << ", record " << k;
            }
            parts += whole[k].side >= 0 ? 1 : 0;
            missing += whole[k].missing_side >= 0 ? 1 : 0;
        }
        EXPECT_EQ(parts, parts_of_case[special]) << special;
        EXPECT_EQ(missing, special >= 3 ? 1 : 0) << special;
    }
}
