// Unsaved work of the menu program when the run is ended from outside: a
// block installed, then SIGINT, SIGHUP, SIGTERM or another ending signal
// at the menu; the
// recovery file in the user's own state folder, the data file untouched;
// and the next run taking the recovered blocks, refusing them, or naming
// them without an offer when the data file has changed since.
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "support/session.h"
#include "support/transcripts.h"

using Files = std::map<std::string, std::string>;

namespace {

const std::string line_a = "A   150.00 FEET 1 30 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\r\n";
const std::string line_b = "B   150.00 FEET 1 30 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\r\n";
const std::string install_b = "1\nb\n150\nf\nc\n30\nn\nn\nn\nn\nn\nn\nn\nn\nn\n";

// The offer of the recovery `name` (a name in the state folder of `folder`).
std::string question(const std::string& folder, const std::string& name)
{
    return "\nAn earlier run was ended before it saved; its blocks are kept in '" +
           session_state_folder(folder) + "/" + name +
           "'.\nTake them as unsaved changes (Y), or delete them and keep the data file (N): ";
}

// Runs the menu on `folder` with B installed and ends it by `signal_number` at the menu.
session_result install_b_then(const std::string& folder, int signal_number)
{
    session_options options;
    options.folder = folder;
    options.wait_for = "Bottom structure part of block (Y/N): " + transcript::menu;
    options.then = [signal_number](pid_t pid, int) { kill(pid, signal_number); };
    return run_session("\n" + install_b, options);
}

// The one recovery in the state folder of `folder`, by name, or "".
std::string recovery_name(const session_result& result)
{
    return result.state_files.size() == 1 ? result.state_files.begin()->first : "";
}

// Lays the data file A in `folder`, installs B and ends the run by SIGTERM:
// the name of the recovery it kept, or "".
std::string recovery_of_b(const std::string& folder)
{
    std::ofstream(std::filesystem::path(folder) / "RAILDATA.DAT", std::ios::binary) << line_a;
    return recovery_name(install_b_then(folder, SIGTERM));
}

} // namespace

class MenuRecoveryTest : public ::testing::TestWithParam<int> {};

TEST_P(MenuRecoveryTest, UnsavedBlocksAreKeptAndOfferedAtTheNextRun)
{
    SKIP_UNDER_LAUNCHER("POSIX signals");
    int signal_number = GetParam();
    std::string folder = make_session_folder();
    std::ofstream(std::filesystem::path(folder) / "RAILDATA.DAT", std::ios::binary) << line_a;
    session_result ended = install_b_then(folder, signal_number);
    EXPECT_EQ(ended.status, 128 + signal_number);
    EXPECT_EQ(ended.errors, "");
    // The answer the signal cut short is no answer: nothing is said after the menu (but the
    // terminal's attributes and cursor put back).
    std::string said = ended.output;
    const std::string restored = "\x1b[0m\x1b[?25h";
    if (said.ends_with(restored)) {
        said.resize(said.size() - restored.size());
    }
    ASSERT_GE(said.size(), transcript::menu.size());
    EXPECT_EQ(said.substr(said.size() - transcript::menu.size()), transcript::menu);
    EXPECT_EQ(ended.files, (Files{{"RAILDATA.DAT", line_a}}));
    std::string name = recovery_name(ended);
    ASSERT_EQ(name.rfind("RAILDATA.DAT-", 0), 0U) << name;
    EXPECT_EQ(ended.state_files[name], line_a + line_b);
    struct stat info = {};
    ASSERT_EQ(stat((session_state_folder(folder) + "/" + name).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600U);
    ASSERT_EQ(stat(session_state_folder(folder).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700U);

    // Taken, then input ends before a save: the recovery stays for the next run.
    session_options next;
    next.folder = folder;
    session_result unsaved = run_session("\ny\n", next);
    EXPECT_EQ(unsaved.files, (Files{{"RAILDATA.DAT", line_a}}));
    EXPECT_EQ(unsaved.state_files.size(), 1U);

    // Taken and saved: the blocks are saved, the file as it stood kept as .bak, the recovery gone.
    session_result taken = run_session("\ny\n4\ny\n", next);
    EXPECT_EQ(taken.status, 0);
    EXPECT_EQ(taken.output,
              transcript::file_question + question(folder, name) + transcript::menu +
                  transcript::save_question +
                  "\nThe data file as it was before this save is kept as 'RAILDATA.DAT.bak'.\n");
    EXPECT_EQ(taken.files, (Files{{"RAILDATA.DAT", line_a + line_b}, {"RAILDATA.DAT.bak", line_a}}));
    EXPECT_EQ(taken.state_files, Files{});

    // Refused: the data file stays as it is and the recovery goes.
    install_b_then(folder, signal_number);
    session_result refused = run_session("\nn\n4\nn\n", next);
    EXPECT_EQ(refused.status, 0);
    EXPECT_EQ(refused.files["RAILDATA.DAT"], line_a + line_b);
    EXPECT_EQ(refused.state_files, Files{});

    // Taken, then given up at the save question: the recovery goes with the blocks.
    install_b_then(folder, signal_number);
    session_result given_up = run_session("\ny\n4\nn\n", next);
    EXPECT_EQ(given_up.status, 0);
    EXPECT_EQ(given_up.files["RAILDATA.DAT"], line_a + line_b);
    EXPECT_EQ(given_up.state_files, Files{});
    std::filesystem::remove_all(folder);
}

// Every signal sent from outside whose default is to end a program.
INSTANTIATE_TEST_SUITE_P(Signals, MenuRecoveryTest,
                         ::testing::Values(SIGINT, SIGHUP, SIGTERM, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM,
                                           SIGXCPU, SIGVTALRM, SIGPROF, SIGPWR),
                         [](const ::testing::TestParamInfo<int>& param) {
                             return std::string(sigabbrev_np(param.param));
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
    EXPECT_EQ(ended.state_files, Files{});
}

TEST(MenuRecovery, AScriptThatEndsBeforeASaveLeavesNoRecovery)
{
    // Input that ends is the end of a script, not a lost terminal: nothing is kept for a next run.
    session_options options;
    options.files = {{"RAILDATA.DAT", line_a}};
    session_result ended = run_session("\n" + install_b, options);
    EXPECT_EQ(ended.status, 1);
    EXPECT_EQ(ended.files, (Files{{"RAILDATA.DAT", line_a}}));
    EXPECT_EQ(ended.state_files, Files{});
    EXPECT_EQ(ended.errors, "");
}

TEST(MenuRecovery, AFileNamedLikeARecoveryButNoneIsNeverOffered)
{
    SKIP_UNDER_LAUNCHER("POSIX signals");
    std::string folder = make_session_folder();
    std::string name = recovery_of_b(folder);
    ASSERT_FALSE(name.empty());
    std::string kept = session_state_folder(folder) + "/" + name;
    std::filesystem::rename(kept, kept + ".old"); // its name's start, but not its end
    session_options next;
    next.folder = folder;
    session_result run = run_session("\n4\nn\n", next);
    EXPECT_EQ(run.output, transcript::file_question + transcript::menu + transcript::save_question);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.state_files, (Files{{name + ".old", line_a + line_b}}));
    std::filesystem::remove_all(folder);
}

TEST(MenuRecovery, ARecoveryOfAnOlderVersionIsNamedAndNeverPutOverNewerData)
{
    SKIP_UNDER_LAUNCHER("POSIX signals");
    std::string folder = make_session_folder();
    std::string name = recovery_of_b(folder);
    ASSERT_FALSE(name.empty());
    // Another command changes the file in between.
    session_options add;
    add.folder = folder;
    add.arguments = {"add", "spur", "length=120", "unit=f", "through_signal=ctc", "through_speed=30"};
    ASSERT_EQ(run_session("", add).status, 0);
    const std::string with_spur =
        line_a + "SPUR   120.00 FEET 1 30 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\r\n";
    session_options next;
    next.folder = folder;
    session_result run = run_session("\n\n4\ny\n", next);
    std::string kept = session_state_folder(folder) + "/" + name;
    EXPECT_EQ(run.output,
              transcript::file_question +
                  "\nAn earlier run was ended before it saved, but the data file has changed since; "
                  "its blocks are kept in '" +
                  kept + "', never put over newer data.\nTo see them: railblocks edit '" + kept + "'\n" +
                  transcript::pause_text + transcript::menu + transcript::save_question);
    EXPECT_EQ(run.files["RAILDATA.DAT"], with_spur);
    EXPECT_EQ(run.state_files, (Files{{name, line_a + line_b}}));
    std::filesystem::remove_all(folder);
}

// A recovery belongs to the file, whatever its name: after a rename, back
// again, and through a second hard link, the same version is offered;
// the same name, size and time with other bytes is a version of its own.
TEST(MenuRecovery, TheFileIsKnownByItsIdentityAndItsBytes)
{
    SKIP_UNDER_LAUNCHER("POSIX signals and hard links");
    std::string folder = make_session_folder();
    std::filesystem::path here(folder);
    session_options next;
    next.folder = folder;
    const std::string changed_since = "but the data file has changed since";
    struct look {
        const char* what;
        std::function<void()> change;
        std::string file;
        bool offered;
    };
    const std::vector<look> looks = {
        {"renamed", [&] { std::filesystem::rename(here / "RAILDATA.DAT", here / "moved.dat"); }, "moved.dat",
         true},
        {"renamed and back",
         [&] {
             std::filesystem::rename(here / "RAILDATA.DAT", here / "moved.dat");
             std::filesystem::rename(here / "moved.dat", here / "RAILDATA.DAT");
         },
         "", true},
        {"through a second hard link",
         [&] { std::filesystem::create_hard_link(here / "RAILDATA.DAT", here / "second.dat"); }, "second.dat",
         true},
        {"other bytes of the same size and time",
         [&] {
             struct stat before = {};
             ASSERT_EQ(stat((here / "RAILDATA.DAT").c_str(), &before), 0);
             std::string other = line_a;
             other[0] = 'C';
             std::fstream(here / "RAILDATA.DAT", std::ios::binary | std::ios::in | std::ios::out) << other;
             const timespec times[2] = {before.st_atim, before.st_mtim};
             ASSERT_EQ(utimensat(AT_FDCWD, (here / "RAILDATA.DAT").c_str(), times, 0), 0);
         },
         "", false},
    };
    for (const look& l : looks) {
        std::filesystem::remove_all(session_state_folder(folder));
        for (const char* name : {"RAILDATA.DAT", "moved.dat", "second.dat"}) {
            std::filesystem::remove(here / name);
        }
        std::string name = recovery_of_b(folder);
        ASSERT_FALSE(name.empty()) << l.what;
        l.change();
        session_result run = run_session(l.file + "\n" + (l.offered ? "y\n" : "\n") + "4\nn\n", next);
        EXPECT_EQ(run.output.find(question(folder, name)) != std::string::npos, l.offered)
            << l.what << run.output;
        EXPECT_EQ(run.output.find(changed_since) != std::string::npos, !l.offered) << l.what << run.output;
    }
    std::filesystem::remove_all(folder);
}

// `recover --list` names what the state folder keeps; `recover RECOVERY
// FILE` takes one into a data file by the safe save, and refuses anything
// else.
TEST(Recover, ListsTheRecoveriesAndTakesOneIntoAFile)
{
    SKIP_UNDER_LAUNCHER("POSIX signals");
    std::string folder = make_session_folder();
    session_options run;
    run.folder = folder;
    run.arguments = {"recover", "--list"};
    session_result none = run_session("", run);
    EXPECT_EQ(none.status, 0);
    EXPECT_EQ(none.output, "no unsaved work is kept in " + session_state_folder(folder) + "\n");
    std::string name = recovery_of_b(folder);
    ASSERT_FALSE(name.empty());
    std::string kept = session_state_folder(folder) + "/" + name;
    session_result listed = run_session("", run);
    EXPECT_EQ(listed.status, 0);
    EXPECT_EQ(listed.output.rfind(kept + ": 2 records, kept 20", 0), 0U) << listed.output;
    EXPECT_EQ(listed.output.substr(listed.output.size() - 5), " UTC\n") << listed.output;
    const struct {
        const char* what;
        std::vector<std::string> arguments;
        int status;
        std::string errors;
    } refusals[] = {
        {"no recovery named",
         {"recover"},
         2,
         "railblocks: recover: give a RECOVERY, or --list (try 'railblocks help recover')\n"},
        {"both",
         {"recover", "--list", kept},
         2,
         "railblocks: recover: --list takes no RECOVERY (try 'railblocks help recover')\n"},
        {"a file that is no recovery",
         {"recover", "RAILDATA.DAT", "x.dat"},
         2,
         "railblocks: RAILDATA.DAT is no recovery of the state folder (railblocks recover --list names "
         "them); "
         "nothing was changed\n"},
    };
    for (const auto& r : refusals) {
        session_options refused = run;
        refused.arguments = r.arguments;
        session_result said = run_session("", refused);
        EXPECT_EQ(said.status, r.status) << r.what;
        EXPECT_EQ(said.errors, r.errors) << r.what;
        EXPECT_EQ(said.files, (Files{{"RAILDATA.DAT", line_a}})) << r.what;
        EXPECT_EQ(said.state_files.size(), 1U) << r.what;
    }
    // A damaged recovery is left as it is.
    std::ofstream(kept, std::ios::binary | std::ios::app) << "garbage\r\n";
    session_options take = run;
    take.arguments = {"recover", kept, "RAILDATA.DAT"};
    session_result damaged = run_session("", take);
    EXPECT_EQ(damaged.status, 2);
    EXPECT_EQ(damaged.errors,
              "railblocks: " + kept +
                  " could not be read in full; it is left as it is (railblocks edit it to see "
                  "what could be read)\n");
    EXPECT_EQ(damaged.files, (Files{{"RAILDATA.DAT", line_a}}));
    // Taken whole: the records are the file's, the file as it stood its .bak, the recovery gone.
    std::ofstream(kept, std::ios::binary | std::ios::trunc) << line_a + line_b;
    session_result taken = run_session("", take);
    EXPECT_EQ(taken.status, 0) << taken.errors;
    EXPECT_EQ(taken.files, (Files{{"RAILDATA.DAT", line_a + line_b}, {"RAILDATA.DAT.bak", line_a}}));
    EXPECT_EQ(taken.state_files, Files{});
    std::filesystem::remove_all(folder);
}

TEST(MenuRecovery, WorkThatCannotBeKeptIsSaidWithWhereAndWhy)
{
    SKIP_UNDER_LAUNCHER("POSIX signals");
    std::string folder = make_session_folder();
    std::ofstream(std::filesystem::path(folder) / "RAILDATA.DAT", std::ios::binary) << line_a;
    std::ofstream(std::filesystem::path(folder) / "state", std::ios::binary) << "a file, not a folder";
    session_options options;
    options.folder = folder;
    options.environment = {{"XDG_STATE_HOME", folder + "/state"}};
    options.wait_for = "Bottom structure part of block (Y/N): " + transcript::menu;
    options.then = [](pid_t pid, int) { kill(pid, SIGTERM); };
    session_result ended = run_session("\n" + install_b, options);
    EXPECT_EQ(ended.status, 128 + SIGTERM);
    // Said at the start, before any work is at stake, and again when work is lost.
    auto said_twice = [](const std::string& where_and_why) {
        return "railblocks: warning: no unsaved work can be kept in " + where_and_why +
               "\nrailblocks: unsaved work could not be kept in " + where_and_why + "\n";
    };
    EXPECT_EQ(ended.errors, said_twice(folder + "/state/railblocks: Not a directory"));
    EXPECT_EQ(ended.files["RAILDATA.DAT"], line_a);
    // The state folder there, but a file at the name of railblocks' own.
    std::filesystem::remove(std::filesystem::path(folder) / "state");
    std::filesystem::create_directory(std::filesystem::path(folder) / "state");
    std::ofstream(std::filesystem::path(folder) / "state" / "railblocks", std::ios::binary) << "a file";
    session_result filed = run_session("\n" + install_b, options);
    EXPECT_EQ(filed.status, 128 + SIGTERM);
    EXPECT_EQ(filed.errors, said_twice(folder + "/state/railblocks: it is not a folder"));
    EXPECT_EQ(filed.files["RAILDATA.DAT"], line_a);
    // A folder of one's own that another user could enter is made owner-only again before it is used.
    std::filesystem::remove(std::filesystem::path(folder) / "state" / "railblocks");
    std::filesystem::create_directory(std::filesystem::path(folder) / "state" / "railblocks");
    std::filesystem::permissions(std::filesystem::path(folder) / "state" / "railblocks",
                                 std::filesystem::perms::owner_all | std::filesystem::perms::others_exec);
    session_result kept = run_session("\n" + install_b, options);
    EXPECT_EQ(kept.status, 128 + SIGTERM);
    EXPECT_EQ(kept.errors, "");
    EXPECT_EQ(std::filesystem::status(std::filesystem::path(folder) / "state" / "railblocks").permissions(),
              std::filesystem::perms::owner_all);
    // Another user's folder at the name is never written into (only root can make one there for the test).
    if (geteuid() == 0) {
        std::string own = (std::filesystem::path(folder) / "state" / "railblocks").string();
        ASSERT_EQ(chown(own.c_str(), 65534, 65534), 0);
        auto entries = [&] { return std::distance(std::filesystem::directory_iterator(own), {}); };
        auto before = entries();
        session_result other = run_session("\n" + install_b, options);
        EXPECT_EQ(other.status, 128 + SIGTERM);
        EXPECT_EQ(other.errors, said_twice(own + ": it belongs to another user"));
        EXPECT_EQ(entries(), before);
    }
    // A state folder that is no absolute path is not taken: the home's is.
    std::filesystem::create_directory(std::filesystem::path(folder) / "home");
    options.environment = {{"XDG_STATE_HOME", "state"}, {"HOME", folder + "/home"}};
    session_result relative = run_session("\n" + install_b, options);
    EXPECT_EQ(relative.status, 128 + SIGTERM);
    EXPECT_EQ(relative.errors, "");
    EXPECT_EQ(files_in(folder + "/home/.local/state/railblocks").size(), 1U);
    std::filesystem::remove_all(folder);
}

TEST(MenuRecovery, AStateFolderTooLongForTheRecoverysNameIsSaid)
{
    SKIP_UNDER_LAUNCHER("POSIX signals and paths");
    std::string folder = make_session_folder();
    std::ofstream(std::filesystem::path(folder) / "RAILDATA.DAT", std::ios::binary) << line_a;
    // A folder the system takes, whose recovery's name would pass the longest path.
    std::string state = folder;
    while (state.size() < 4070) {
        state += "/" + std::string(std::min<std::size_t>(200, 4070 - state.size()), 's');
    }
    ASSERT_TRUE(std::filesystem::create_directories(state));
    std::filesystem::permissions(state, std::filesystem::perms::owner_all);
    session_options options;
    options.folder = folder;
    options.environment = {{"XDG_STATE_HOME", state}};
    options.wait_for = "Bottom structure part of block (Y/N): " + transcript::menu;
    options.then = [](pid_t pid, int) { kill(pid, SIGTERM); };
    session_result ended = run_session("\n" + install_b, options);
    EXPECT_EQ(ended.status, 128 + SIGTERM);
    EXPECT_NE(ended.errors.find("the state folder's name is too long"), std::string::npos) << ended.errors;
    // A state folder whose own name passes the system's longest is said too.
    options.environment = {{"XDG_STATE_HOME", "/" + std::string(5000, 's')}};
    session_result longer = run_session("\n" + install_b, options);
    EXPECT_EQ(longer.status, 128 + SIGTERM);
    EXPECT_NE(longer.errors.find("File name too long"), std::string::npos) << longer.errors;
    std::filesystem::remove_all(folder);
}

TEST(MenuRecovery, NothingPlantedBesideTheDataFileIsWrittenOrOffered)
{
    SKIP_UNDER_LAUNCHER("POSIX signals and FIFOs");
    std::string folder = make_session_folder();
    std::ofstream(std::filesystem::path(folder) / "RAILDATA.DAT", std::ios::binary) << line_a;
    std::ofstream(std::filesystem::path(folder) / "RAILDATA.DAT.recover", std::ios::binary) << line_b;
    ASSERT_EQ(mkfifo((std::filesystem::path(folder) / "RAILDATA.DAT.recover.fifo").c_str(), 0666), 0);
    session_result ended = install_b_then(folder, SIGHUP);
    EXPECT_EQ(ended.status, 128 + SIGHUP);
    EXPECT_EQ(ended.files["RAILDATA.DAT.recover"], line_b); // another user's file, untouched
    EXPECT_EQ(ended.state_files.size(), 1U);
    std::filesystem::remove_all(folder);
}

TEST(MenuRecovery, ARecoveryThatLostLinesSaysSoWhenTaken)
{
    SKIP_UNDER_LAUNCHER("POSIX signals");
    std::string folder = make_session_folder();
    std::string name = recovery_of_b(folder);
    ASSERT_FALSE(name.empty());
    std::string path = session_state_folder(folder) + "/" + name;
    std::ofstream(path, std::ios::binary | std::ios::app) << "garbage\r\n";
    session_options next;
    next.folder = folder;
    session_result taken = run_session("\ny\n\n4\nn\n", next);
    EXPECT_EQ(taken.status, 0) << taken.output; // the Enter after the warning taken by its pause alone
    EXPECT_NE(taken.output.find("\n\aWarning: The recovery file '" + path +
                                "' was not read in full: 1 line could not be read as it stands (line 3); the "
                                "blocks read are taken, and it is kept until they are saved.\n"),
              std::string::npos)
        << taken.output;
    EXPECT_EQ(taken.state_files.size(), 1U);
    std::filesystem::remove_all(folder);
}

TEST(MenuRecovery, ARecoveryOfAnotherUserIsNeverReadOrRemoved)
{
    SKIP_UNDER_LAUNCHER("owners of files");
    if (geteuid() != 0) {
        GTEST_SKIP() << "making a file of another user needs root";
    }
    std::string folder = make_session_folder();
    std::string name = recovery_of_b(folder);
    ASSERT_FALSE(name.empty());
    std::string path = session_state_folder(folder) + "/" + name;
    ASSERT_EQ(chown(path.c_str(), 4242, 4242), 0); // as if a second user had put it there
    session_options next;
    next.folder = folder;
    session_result run = run_session("\ny\n\n4\nn\n", next);
    EXPECT_EQ(run.status, 0) << run.output; // the Enter after the message taken by its pause alone
    EXPECT_NE(run.output.find("\n\aError: The recovery file '" + path +
                              "' cannot be read: it belongs to another user; it is left as it is.\n"),
              std::string::npos)
        << run.output;
    EXPECT_EQ(run.files["RAILDATA.DAT"], line_a);
    EXPECT_TRUE(std::filesystem::exists(path));
    std::filesystem::remove_all(folder);
}

TEST(MenuRecovery, TheRecoveryIsNamedAfterTheDataFile)
{
    // Letters, digits, '.', '-' and '_' kept, anything else '_', at most 48 of them, so that the name
    // tells whose it is and stays within every system's limit.
    SKIP_UNDER_LAUNCHER("POSIX signals");
    std::string long_name;
    for (int k = 0; k < 6; ++k) {
        long_name += "ABCDEFGHIJ";
    }
    const struct {
        std::string data_file;
        std::string begins; // the recovery's name, up to its two numbers
    } cases[] = {
        {"Lay-out_09.Z #\xe9.dat", "Lay-out_09.Z___.dat-"},
        {"azAZ09`{@[:.dat",
         "azAZ09_____.dat-"}, // the letters and digits at their ends, and what is next to them
        {long_name + ".dat", long_name.substr(0, 48) + "-"},
    };
    for (const auto& c : cases) {
        std::string folder = make_session_folder();
        session_options options;
        options.folder = folder;
        options.wait_for = "Bottom structure part of block (Y/N): " + transcript::menu;
        options.then = [](pid_t pid, int) { kill(pid, SIGTERM); };
        session_result ended = run_session(c.data_file + "\n" + install_b, options);
        EXPECT_EQ(ended.status, 128 + SIGTERM) << c.data_file;
        std::string name = recovery_name(ended);
        EXPECT_EQ(name.rfind(c.begins, 0), 0U) << name;
        EXPECT_EQ(name.find('-', c.begins.size()), c.begins.size() + 16) << name; // the path's number
        std::filesystem::remove_all(folder);
    }
}
