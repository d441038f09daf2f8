// Where unsaved work goes: a name of the user's state folder, or why there
// is none.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>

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
    ASSERT_TRUE(recovery_place_of((folder / "lay.dat").c_str(), &version, &place, &failure))
        << failure.reason;
    EXPECT_EQ(std::string(place.folder), (folder / "state" / "railblocks").string());
    EXPECT_EQ(std::string(place.name).rfind(place.folder + std::string("/lay.dat-"), 0), 0U) << place.name;
    // A data file gone from under its name has no real path: no name, and the reason.
    EXPECT_FALSE(recovery_place_of((folder / "gone.dat").c_str(), &version, &place, &failure));
    EXPECT_STREQ(failure.action, "cannot be named");
    EXPECT_EQ(failure.reason, std::string("the data file's real path cannot be learnt"));
    std::filesystem::remove_all(folder);
#endif
}
