// Where unsaved work goes: a name of the user's state folder, or why there
// is none.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>

#include "datafile/datafile.h"
#include "recovery/recovery.h"
#include "support/environment.h"
#include "support/folder.h"

TEST(RecoveryPlace, IsNamedFromTheDataFilesRealPathOrSaysWhyNot)
{
#if defined(_WIN32)
    GTEST_SKIP() << "the state folder is XDG_STATE_HOME's on POSIX systems only";
#else
    std::filesystem::path folder = make_temporary_folder("recovery-place-");
    variable_as state("XDG_STATE_HOME", (folder / "state").string());
    std::ofstream(folder / "lay.dat") << "";
    file_identity version{};
    recovery_place place{};
    file_failure failure{};
    ASSERT_TRUE(recovery_place_of((folder / "lay.dat").c_str(), &version, nullptr, &place, &failure))
        << failure.reason;
    EXPECT_EQ(std::string(place.folder), (folder / "state" / "railblocks").string());
    EXPECT_EQ(std::string(place.name).rfind(place.folder + std::string("/lay.dat-"), 0), 0U) << place.name;
    // A data file gone from under its name has no real path: no name, and the reason.
    EXPECT_FALSE(recovery_place_of((folder / "gone.dat").c_str(), &version, nullptr, &place, &failure));
    EXPECT_STREQ(failure.action, "cannot be named");
    EXPECT_EQ(failure.reason, std::string("the data file's real path cannot be learnt"));
    std::filesystem::remove_all(folder);
#endif
}

// The hash a load learns as it reads names the recovery that a read of the
// file's bytes names: over more than the reader's buffer holds, and past an
// end mark with text after it.
TEST(RecoveryPlace, TheLoadsHashNamesTheRecoveryTheFilesBytesName)
{
#if defined(_WIN32)
    GTEST_SKIP() << "the state folder is XDG_STATE_HOME's on POSIX systems only";
#else
    std::filesystem::path folder = make_temporary_folder("recovery-hash-");
    variable_as state("XDG_STATE_HOME", (folder / "state").string());
    std::string path = (folder / "lay.dat").string();
    {
        std::ofstream out(path, std::ios::binary);
        for (int i = 0; i < 60000; ++i) {
            out << "MAIN" << i << "   150.00 FEET 1 30 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\r\n";
        }
        out << "\x1a after the mark";
    }
    std::FILE* in = std::fopen(path.c_str(), "rb");
    ASSERT_NE(in, nullptr);
    block_pool pool{};
    load_report report{};
    ASSERT_NE(load_blocks_observed(in, &pool, &report, nullptr, nullptr, true, true), nullptr);
    std::fclose(in);
    free_pool(&pool);
    ASSERT_GT(std::filesystem::file_size(path), std::uintmax_t{1} << 22);
    EXPECT_EQ(report.hashed, 1);
    file_identity version{};
    ASSERT_TRUE(file_identity_of(path.c_str(), &version));
    recovery_place loaded{};
    recovery_place read{};
    file_failure failure{};
    ASSERT_TRUE(recovery_place_of(path.c_str(), &version, &report.content, &loaded, &failure))
        << failure.reason;
    ASSERT_TRUE(recovery_place_of(path.c_str(), &version, nullptr, &read, &failure)) << failure.reason;
    EXPECT_STREQ(loaded.name, read.name);
    std::filesystem::remove_all(folder);
#endif
}
