// Unsaved work of the menu program when the run is ended from outside: a
// block installed, then SIGINT, SIGHUP or SIGTERM at the menu; the
// recovery file beside the data file, the data file untouched; and the next
// run taking the recovered blocks, or refusing them.
#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>

#include "support/session.h"
#include "support/transcripts.h"

using Files = std::map<std::string, std::string>;

namespace {

const std::string line_a = "A   150.00 FEET 1 30 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\r\n";
const std::string line_b = "B   150.00 FEET 1 30 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\r\n";
const std::string install_b = "1\nb\n150\nf\nc\n30\nn\nn\nn\nn\nn\nn\nn\nn\nn\n";
const std::string question =
    "\nAn earlier run was ended before it saved; its blocks are kept in 'RAILDATA.DAT.recover'.\n"
    "Take them as unsaved changes (Y), or delete them and keep the data file (N): ";

} // namespace

class MenuRecoveryTest : public ::testing::TestWithParam<int> {};

TEST_P(MenuRecoveryTest, UnsavedBlocksAreKeptAndOfferedAtTheNextRun)
{
    SKIP_UNDER_LAUNCHER("POSIX signals");
    int signal_number = GetParam();
    std::string folder = make_session_folder();
    session_options options;
    options.folder = folder;
    options.files = {{"RAILDATA.DAT", line_a}};
    options.wait_for = "Bottom structure part of block (Y/N): " + transcript::menu;
    options.then = [signal_number](pid_t pid, int) { kill(pid, signal_number); };
    session_result ended = run_session("\n" + install_b, options);
    EXPECT_EQ(ended.status, 128 + signal_number);
    EXPECT_EQ(ended.files, (Files{{"RAILDATA.DAT", line_a}, {"RAILDATA.DAT.recover", line_a + line_b}}));
    struct stat info {};
    ASSERT_EQ(stat((std::filesystem::path(folder) / "RAILDATA.DAT.recover").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600U);

    // Taken: the recovered blocks are the run's unsaved changes.
    session_options next;
    next.folder = folder;
    session_result taken = run_session("\ny\n4\ny\n", next);
    EXPECT_EQ(taken.status, 0);
    EXPECT_EQ(taken.output,
              transcript::file_question + question + transcript::menu + transcript::save_question);
    EXPECT_EQ(taken.files, (Files{{"RAILDATA.DAT", line_a + line_b}}));

    // Refused: the data file stays as it is and the recovery goes.
    options.files = {};
    run_session("\n" + install_b, options);
    session_result refused = run_session("\nn\n4\nn\n", next);
    EXPECT_EQ(refused.status, 0);
    EXPECT_EQ(refused.files, (Files{{"RAILDATA.DAT", line_a + line_b}}));
    std::filesystem::remove_all(folder);
}

INSTANTIATE_TEST_SUITE_P(Signals, MenuRecoveryTest, ::testing::Values(SIGINT, SIGHUP, SIGTERM),
                         [](const ::testing::TestParamInfo<int>& param) {
                             return std::string(param.param == SIGINT   ? "INT"
                                                : param.param == SIGHUP ? "HUP"
                                                                        : "TERM");
                         });

TEST(MenuRecovery, ARunWithNothingChangedLeavesNoRecovery)
{
    SKIP_UNDER_LAUNCHER("POSIX signals");
    session_options options;
    options.files = {{"RAILDATA.DAT", line_a}};
    options.wait_for = transcript::menu;
    options.then = [](pid_t pid, int) { kill(pid, SIGTERM); };
    session_result ended = run_session("\n", options);
    EXPECT_EQ(ended.status, 128 + SIGTERM);
    EXPECT_EQ(ended.files, (Files{{"RAILDATA.DAT", line_a}}));
}
