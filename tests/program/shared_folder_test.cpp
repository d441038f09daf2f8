// Whole-program runs against another user of the same folder: a name
// swapped for a symbolic link during a run, a private file reached through
// a link, an edit that sets the modification time back, other names of the
// file, and the temporaries of other runs and other users.
#include <chrono>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files.h"
#include "support/session.h"
#include "support/transcripts.h"

using Files = std::map<std::string, std::string>;
namespace fs = std::filesystem;

namespace {

// line_a and line_b differ only in their first character, so they have the same length. The tests
// below expect exact bytes, CR LF included, and build the saved file by joining the two.
const std::string line_a = "A   150.00 FEET 1 30 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\r\n";
const std::string line_b = "B   150.00 FEET 1 30 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\r\n";
// Answers to the menu's Add, one a line. They produce line_b: the name typed as b is stored as B,
// 150 becomes 150.00, f becomes FEET, c becomes the 1 after it and 30 is the speed.
const std::string add_b = "1\nb\n150\nf\nc\n30\nn\nn\nn\nn\nn\nn\nn\nn\nn\n";

// Binary mode keeps CR LF as it stands. A file that cannot be opened gives an empty string, just
// as an empty file does, and a symbolic link is followed, so tests that care about links check for
// them separately.
std::string read_file(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Runs the menu program on RAILDATA.DAT in `folder`, does `meanwhile` once
// the menu shows, then adds block B and saves.
session_result run_and_save(const std::string& folder, const std::function<void()>& meanwhile,
                            const std::string& name = "")
{
    session_options options;
    options.folder = folder;
    options.wait_for = transcript::menu;
    // The capture by reference is good only while run_session runs, which is as long as
    // `meanwhile` is needed.
    options.then = [&](pid_t, int) { meanwhile(); };
    // After the block is added, 4 leaves the menu and y answers its save question.
    options.input_after = add_b + "4\ny\n";
    // An empty name sends a bare Return, which takes the default file, RAILDATA.DAT.
    return run_session(name + "\n", options);
}

} // namespace

TEST(SharedFolder, ANameSwappedForALinkDuringARunIsNeverWrittenThrough)
{
    SKIP_UNDER_LAUNCHER("symbolic links made by another user");
    std::string folder = make_session_folder();
    fs::path at(folder);
    // The unnamed stream is closed at the end of the statement, so the bytes are in the file
    // before the program starts.
    std::ofstream(at / "RAILDATA.DAT", std::ios::binary) << line_a;
    std::ofstream(at / "secret", std::ios::binary) << "not a data file\n";
    session_result result = run_and_save(folder, [&] {
        // The name has to be free first, as create_symlink throws when something already stands
        // there. The target "secret" is relative and so resolves within the link's own folder.
        fs::remove(at / "RAILDATA.DAT");
        fs::create_symlink("secret", at / "RAILDATA.DAT");
    });
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(read_file(at / "secret"), "not a data file\n");
    // read_file follows links, so the content check below could not by itself tell a new regular
    // file from a link to one.
    EXPECT_FALSE(fs::is_symlink(at / "RAILDATA.DAT"));
    EXPECT_EQ(read_file(at / "RAILDATA.DAT"), line_a + line_b);
    // What stood at the name, the link itself, is kept, not what it points at.
    EXPECT_TRUE(fs::is_symlink(at / "RAILDATA.DAT.bak"));
    EXPECT_EQ(fs::read_symlink(at / "RAILDATA.DAT.bak"), "secret");
    EXPECT_NE(result.output.find("\nAnother program changed the data file while it was open; its version is "
                                 "kept as 'RAILDATA.DAT.bak'.\n"),
              std::string::npos)
        << result.output;
    // The comparison is of the whole map, so a leftover regular file would fail it too. The .bak
    // link exists but is not among the files listed.
    EXPECT_EQ(result.files, (Files{{"RAILDATA.DAT", line_a + line_b}, {"secret", "not a data file\n"}}));
    fs::remove_all(folder);
}

TEST(SharedFolder, ARemovedFileIsSavedUnderItsNameAndSaidSo)
{
    std::string folder = make_session_folder();
    fs::path at(folder);
    std::ofstream(at / "RAILDATA.DAT", std::ios::binary) << line_a;
    session_result result = run_and_save(folder, [&] { fs::remove(at / "RAILDATA.DAT"); });
    EXPECT_EQ(result.status, 0);
    // Nothing stood at the name when the save came, so there is no version to keep and no .bak is
    // expected.
    EXPECT_EQ(result.files, (Files{{"RAILDATA.DAT", line_a + line_b}}));
    EXPECT_NE(result.output.find("\nAnother program removed the data file while it was open; the blocks are "
                                 "saved under its name.\n"),
              std::string::npos);
    fs::remove_all(folder);
}

TEST(SharedFolder, ThePrivateFileOfALinkKeepsItsBackupBesideIt)
{
    SKIP_UNDER_LAUNCHER("symbolic links");
    std::string folder = make_session_folder();
    fs::path at(folder);
    fs::create_directory(at / "private");
    // A line the load cannot read in full, so that the save keeps a backup.
    std::ofstream(at / "private" / "data.dat", std::ios::binary) << "OLD 1\r\n";
    // The mode is set outright because the umask decides what a newly created file gets. The
    // backup and the saved file must both come out as 0600.
    chmod((at / "private" / "data.dat").c_str(), 0600);
    fs::create_symlink("private/data.dat", at / "pub.dat");
    session_options options;
    options.folder = folder;
    session_result result = run_session("pub.dat\n\n4\ny\n", options);
    EXPECT_EQ(result.status, 0);
    // A backup named after the link would put the private bytes in the outer folder.
    EXPECT_FALSE(fs::exists(at / "pub.dat.bak"));
    EXPECT_TRUE(fs::is_symlink(at / "pub.dat"));
    EXPECT_EQ(read_file(at / "private" / "data.dat.bak"), "OLD 1\r\n");
    struct stat info = {};
    ASSERT_EQ(stat((at / "private" / "data.dat.bak").c_str(), &info), 0);
    // The mask drops the file type bits of st_mode and leaves the permissions.
    EXPECT_EQ(info.st_mode & 0777, 0600U);
    ASSERT_EQ(stat((at / "private" / "data.dat").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600U);
    // The message names the backup by the file the link leads to. Only the tail is matched,
    // whatever path comes before it.
    EXPECT_NE(result.output.find("private/data.dat.bak'.\n"), std::string::npos) << result.output;
    fs::remove_all(folder);
}

TEST(SharedFolder, AnEditThatSetsTheTimeBackIsStillSeen)
{
    SKIP_UNDER_LAUNCHER("a change time that no program can set back");
    std::string folder = make_session_folder();
    fs::path at(folder);
    std::ofstream(at / "RAILDATA.DAT", std::ios::binary) << line_a;
    // With the size equal and the modification time put back, neither shows the edit. The change
    // time still does, since utimensat can set the other two but not that one.
    const std::string theirs = "C" + line_a.substr(1); // the same size
    session_result result = run_and_save(folder, [&] {
        struct stat before = {};
        stat((at / "RAILDATA.DAT").c_str(), &before);
        // The ctime ticks with the clock; waiting for it to move is waiting for the event itself.
        timespec now{};
        do {
            clock_gettime(CLOCK_REALTIME, &now);
        } while (now.tv_sec == before.st_ctim.tv_sec && now.tv_nsec == before.st_ctim.tv_nsec);
        // Opening for both reading and writing keeps the old content, so only the first byte
        // changes. Opened for output alone, the file would be cut to the single byte C and its
        // size would give the edit away.
        std::fstream(at / "RAILDATA.DAT", std::ios::in | std::ios::out | std::ios::binary) << "C";
        // utimensat takes the access time first and the modification time second.
        timespec times[2] = {before.st_atim, before.st_mtim};
        utimensat(AT_FDCWD, (at / "RAILDATA.DAT").c_str(), times, 0);
    });
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.files, (Files{{"RAILDATA.DAT", line_a + line_b}, {"RAILDATA.DAT.bak", theirs}}));
    fs::remove_all(folder);
}

TEST(SharedFolder, OtherNamesOfTheFileAreToldToKeepTheOldVersion)
{
    SKIP_UNDER_LAUNCHER("hard links");
    std::string folder = make_session_folder();
    fs::path at(folder);
    std::ofstream(at / "RAILDATA.DAT", std::ios::binary) << line_a;
    fs::create_hard_link(at / "RAILDATA.DAT", at / "other.dat");
    session_result result = run_and_save(folder, [] {});
    EXPECT_EQ(result.status, 0);
    // The save puts a new file at the name instead of writing into the old one, so other.dat still
    // holds line_a without block B.
    EXPECT_EQ(result.files, (Files{{"RAILDATA.DAT", line_a + line_b}, {"other.dat", line_a}}));
    EXPECT_NE(
        result.output.find("\nThe data file has 1 other name (hard links), which keeps the version before "
                           "this save.\n"),
        std::string::npos)
        << result.output;
    // So do the commands.
    fs::create_hard_link(at / "RAILDATA.DAT", at / "second.dat");
    session_options set;
    set.folder = folder;
    set.arguments = {"set", "a", "through_speed=45"};
    session_result edited = run_session("", set);
    EXPECT_EQ(edited.status, 0);
    EXPECT_EQ(edited.errors,
              "railblocks: RAILDATA.DAT has other names (hard links), which keep its old contents\n");
    // Each save leaves RAILDATA.DAT as a new file with a single name, so the next command needs a
    // fresh hard link before it has anything to report.
    fs::create_hard_link(at / "RAILDATA.DAT", at / "third.dat");
    session_options import;
    import.folder = folder;
    import.arguments = {"import", "in.csv"};
    std::ofstream(at / "in.csv", std::ios::binary) << csv_header
                                                   << "A,150,FEET,1,30,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,"
                                                      "0,0,0,0,0,0\r\n";
    session_result imported = run_session("", import);
    EXPECT_EQ(imported.status, 0);
    EXPECT_NE(
        imported.errors.find("railblocks: RAILDATA.DAT has other names (hard links), which keep its old "
                             "contents\n"),
        std::string::npos)
        << imported.errors;
    fs::remove_all(folder);
}

TEST(SharedFolder, TheCleanUpLeavesAnotherUsersTemporaryAlone)
{
    SKIP_UNDER_LAUNCHER("owners of files");
    if (geteuid() != 0) {
        GTEST_SKIP() << "making a file of another user needs root";
    }
    std::string folder = make_session_folder();
    fs::path at(folder);
    std::ofstream(at / "RAILDATA.DAT", std::ios::binary) << line_a;
    char theirs[FILE_PATH_SIZE];
    // The program's own function builds the name, so the file looks like a temporary its clean-up
    // would consider. From here on only the owner and the kind of run vary.
    file_temporary_name((at / "RAILDATA.DAT").c_str(), "new", 0x5eedU, theirs);
    std::ofstream(theirs, std::ios::binary) << "another user's save";
    ASSERT_EQ(chown(theirs, 4242, 4242), 0); // a second user, who has no run here
    // A run that holds the file cleans up after an interrupted save; a reader, holding nothing, never does.
    session_options options;
    options.folder = folder;
    // Starts on the default file and leaves without saving, so only the clean-up at the start
    // could remove the temporary.
    session_result started = run_session("\n4\nn\n", options);
    EXPECT_EQ(started.status, 0);
    EXPECT_TRUE(fs::exists(theirs));
    // Only root gets this far, so owner 0 is the user the runs below have.
    ASSERT_EQ(chown(theirs, 0, 0), 0); // now the stale file of this user
    options.arguments = {"list"};
    run_session("", options);
    EXPECT_TRUE(fs::exists(theirs));
    options.arguments = {}; // the next start of a run that holds the file removes it
    run_session("\n4\nn\n", options);
    EXPECT_FALSE(fs::exists(theirs));
    fs::remove_all(folder);
}

TEST(SharedFolder, TwoFilesWhoseShortHashesMetKeepTheirOwnRecords)
{
    // Two runs at once on two names that once shared a temporary name.
    std::string folder = make_session_folder();
    fs::path at(folder);
    std::ofstream(at / "L756691.dat", std::ios::binary) << line_a;
    std::ofstream(at / "L2085940.dat", std::ios::binary) << line_b;
    session_result second;
    session_options first;
    first.folder = folder;
    first.wait_for = transcript::save_question;
    // The second run is started from inside the first one's callback, while the first waits at its
    // save question. Both are answered only once the second has reached its own question, so
    // neither has saved before the other is ready to.
    first.then = [&](pid_t, int input) {
        session_options other;
        other.folder = folder;
        other.wait_for = transcript::save_question;
        other.then = [&](pid_t, int other_input) {
            // `input` belongs to the first run and `other_input` to the second; the two answers go
            // out back to back so that the saves can overlap.
            EXPECT_EQ(write(input, "y\n", 2), 2);
            EXPECT_EQ(write(other_input, "y\n", 2), 2);
        };
        second = run_session("L2085940.dat\n" + add_b + "4\n", other);
    };
    session_result result = run_session("L756691.dat\n" + add_b + "4\n", first);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(second.status, 0);
    EXPECT_EQ(read_file(at / "L756691.dat"), line_a + line_b);
    // This file already held a block B, so adding B again gives two identical records. A mix-up of
    // the temporaries would show as an A record here or a missing one in the other file.
    EXPECT_EQ(read_file(at / "L2085940.dat"), line_b + line_b);
    fs::remove_all(folder);
}
