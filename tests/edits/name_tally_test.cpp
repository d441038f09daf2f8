// The tally of names the editor keeps: every name counted as often as it
// is given, names counted down to nothing forgotten, through every growth
// of its table, one name at a time and many at once.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "edits/name_tally.h"

TEST(NameTally, CountsEveryNameThroughEveryGrowth)
{
    name_tally tally{};
    EXPECT_EQ(tally_of(tally, "MAIN"), 0);
    for (int k = 0; k < 3000; ++k) {
        tally_name(&tally, ("N" + std::to_string(k)).c_str(), 1);
        ASSERT_EQ(tally_of(tally, "N" + std::to_string(k)), 1) << k;
        ASSERT_EQ(tally_of(tally, "M" + std::to_string(k)), 0)
            << k; // never given: found absent, even when full
    }
    for (int k = 0; k < 3000; k += 2) {
        tally_name(&tally, ("N" + std::to_string(k)).c_str(), -1);
    }
    std::vector<std::string> again;
    for (int k = 0; k < 3000; ++k) {
        again.push_back("N" + std::to_string(k));
    }
    std::vector<const char*> names;
    for (const std::string& name : again) {
        names.push_back(name.c_str());
    }
    tally_names(&tally, names.data(), names.size());
    for (int k = 0; k < 3000; ++k) {
        ASSERT_EQ(tally_of(tally, "N" + std::to_string(k)), k % 2 == 0 ? 1 : 2) << k;
    }
    // Never below nothing; names longer than a record's are none of its.
    tally_name(&tally, "GONE", -1);
    EXPECT_EQ(tally_of(tally, "GONE"), 0);
    EXPECT_EQ(tally_of(tally, "ABCDEFGHIJKL"), 0);
    EXPECT_EQ(tally_of(tally, ""), 0);
}

TEST(NameTally, NamesOfOneLetterAndOfTheMostLettersAreCountedAsAnyOther)
{
    name_tally tally{};
    for (const char* name : {"A", "B", "A", "AB", "A", "ABCDEFGHIJK", "ABCDEFGHIJL", "ABCDEFGHIJK"}) {
        tally_name(&tally, name, 1);
    }
    EXPECT_EQ(tally_of(tally, "ABCDEFGHIJK"), 2); // told apart by the last letter alone
    EXPECT_EQ(tally_of(tally, "ABCDEFGHIJL"), 1);
    EXPECT_EQ(tally_of(tally, "ABCDEFGHIJ"), 0);
    EXPECT_EQ(tally_of(tally, "A"), 3);
    EXPECT_EQ(tally_of(tally, "B"), 1);
    EXPECT_EQ(tally_of(tally, "AB"), 1);
    const char* more[] = {"B", "C"};
    tally_names(&tally, more, 2);
    EXPECT_EQ(tally_of(tally, "B"), 2);
    EXPECT_EQ(tally_of(tally, "C"), 1);
    EXPECT_EQ(tally_of(tally, "A"), 3);
}
