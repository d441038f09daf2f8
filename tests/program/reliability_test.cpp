// Whole-program sessions for what keeps the data file safe: one run per
// file, special files, the standard streams, hostile answers and signals
// during a save.
#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "support/memory_file.h"
#include "support/session.h"
#include "support/transcripts.h"

using Files = std::map<std::string, std::string>;
using namespace std::string_literals;

namespace {

using namespace transcript;

const std::string start = file_question + menu;
const std::string ctc_track = "150\nf\nc\n30\nn\nn\nn\nn\nn\n";
const std::string line_a = "A   150.00 FEET 1 30 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\r\n";
const std::string line_b = "B   150.00 FEET 1 30 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\r\n";

std::string in_use(const std::string& name)
{
    return "\n\aError: The data file '" + name +
           "' cannot be opened: it is in use by another run of railblocks.\n" + pause_text;
}

// A file the program itself saved, of `records` lines.
std::string large_file(int records)
{
    std::string text;
    text.reserve(static_cast<std::size_t>(records) * 80);
    for (int i = 0; i < records; ++i) {
        // Appended piece by piece: g++ 12 at -O3 warns falsely (-Wrestrict) on "B" + std::to_string(i).
        text += 'B';
        text += std::to_string(i % 100000);
        text += "   150.00 FEET 1 30 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\r\n";
    }
    return text;
}

} // namespace

TEST(Reliability, ASecondRunOnTheSameFileIsRefusedWhileTheFirstHoldsIt)
{
    std::string folder = make_session_folder();
    std::filesystem::create_directory(std::filesystem::path(folder) / "sub");
    session_result second;
    session_result by_link;
    session_options first;
    first.folder = folder;
    first.files = {{"RAILDATA.DAT", line_a}};
    first.wait_for = menu;
    first.then = [&](pid_t, int) {
        session_options other;
        other.folder = folder;
        second = run_session("\n\nsub/../RAILDATA.DAT\n\n", other);
        std::filesystem::create_symlink("RAILDATA.DAT", std::filesystem::path(folder) / "link.dat");
        by_link = run_session("link.dat\n\n", other);
    };
    first.input_after = "4\nn\n";
    session_result result = run_session("\n", first);
    EXPECT_EQ(result.output, start + save_question);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(second.output, file_question + in_use("RAILDATA.DAT") + file_question +
                                 in_use("sub/../RAILDATA.DAT") + file_question);
    EXPECT_EQ(second.status, 1);
    EXPECT_EQ(by_link.output, file_question + in_use("link.dat") + file_question);
    // Once the first run has ended, the file is free.
    session_options after;
    after.folder = folder;
    session_result third = run_session("\n4\nn\n", after);
    EXPECT_EQ(third.output, start + save_question);
    EXPECT_EQ(third.status, 0);
    EXPECT_EQ(read_whole_file(std::filesystem::path(folder) / "RAILDATA.DAT"), line_a);
    std::filesystem::remove_all(folder);
}

TEST(Reliability, AFileReplacedDuringARunIsKeptAsBackup)
{
    std::string folder = make_session_folder();
    const std::string theirs = "THEIRS 100 FEET 1 30 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\r\n";
    session_options options;
    options.folder = folder;
    options.files = {{"RAILDATA.DAT", line_a}};
    options.wait_for = menu;
    options.then = [&](pid_t, int) {
        std::filesystem::path path(folder);
        std::ofstream(path / "edited", std::ios::binary) << theirs;
        std::filesystem::rename(path / "edited", path / "RAILDATA.DAT");
    };
    options.input_after = "1\nb\n" + ctc_track + "n\nn\nn\nn\n4\ny\n";
    session_result result = run_session("\n", options);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.files, (Files{{"RAILDATA.DAT", line_a + line_b}, {"RAILDATA.DAT.bak", theirs}}));
    EXPECT_NE(
        result.output.find("\nAnother program changed the data file while it was open; its version is kept "
                           "as 'RAILDATA.DAT.bak'.\n"),
        std::string::npos);
    std::filesystem::remove_all(folder);
}

TEST(Reliability, OnlyRegularFilesAreDataFiles)
{
    SKIP_UNDER_LAUNCHER("FIFOs, device nodes and symbolic links as POSIX systems have them");
    struct {
        const char* name;
        std::string input;
        std::string output;
        int status;
    } cases[] = {
        {"a FIFO", "fifo\n\n",
         file_question + "\n\aError: The data file 'fifo' cannot be read: it is not a regular file.\n" +
             pause_text + file_question,
         1},
        {"/dev/zero behind a link", "zero\n\n",
         file_question + "\n\aError: The data file 'zero' cannot be read: it is not a regular file.\n" +
             pause_text + file_question,
         1},
        {"a device behind a link", "null\n\n",
         file_question + "\n\aError: The data file 'null' cannot be read: it is not a regular file.\n" +
             pause_text + file_question,
         1},
        {"a dangling link", "dangling\n\n",
         file_question +
             "\n\aError: The data file 'dangling' cannot be created: it is a symbolic link to a missing "
             "file.\n" +
             pause_text + file_question,
         1},
    };
    for (const auto& c : cases) {
        session_options options;
        options.fifos = {"fifo"};
        options.links = {{"zero", "/dev/zero"}, {"null", "/dev/null"}, {"dangling", "missing.dat"}};
        options.files = {{"ro.dat", line_a}};
        options.modes = {{"ro.dat", 0444}};
        session_result result = run_session(c.input, options);
        EXPECT_EQ(result.output, c.output) << c.name;
        EXPECT_EQ(result.status, c.status) << c.name;
        EXPECT_EQ(result.files, (Files{{"ro.dat", line_a}})) << c.name; // nothing created, nothing replaced
    }
}

TEST(Reliability, AReadOnlyFileLoadsAndIsNeverSavedOver)
{
    session_options options;
    options.files = {{"ro.dat", line_a}};
    options.modes = {{"ro.dat", 0444}};
    session_result result = run_session("ro.dat\n4\ny\n\n4\nn\n", options);
    EXPECT_EQ(result.output,
              start + save_question +
                  "\n\aError: The data file 'ro.dat' is read-only, so it is left unchanged.\n" + pause_text +
                  menu + save_question);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.files, (Files{{"ro.dat", line_a}}));
}

TEST(Reliability, ClosedStandardOutputNeverReachesTheDataFile)
{
    SKIP_UNDER_LAUNCHER("a process started with a descriptor closed, which Wine gives a console of its own");
    session_options options;
    options.stdout_closed = true;
    session_result result = run_session("\n1\na\n" + ctc_track + "n\nn\nn\nn\n4\ny\n", options);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.files, (Files{{"RAILDATA.DAT", line_a}}));
}

TEST(Reliability, OutputThatCannotBeWrittenEndsTheDialogue)
{
    // Questions no one can see take no answers: with standard output on a full device,
    // the menu program reads nothing more and so installs and saves nothing.
    SKIP_UNDER_LAUNCHER("/dev/full");
    std::string folder = make_session_folder();
    std::ofstream(std::filesystem::path(folder) / "input", std::ios::binary)
        << "\n1\na\n" + ctc_track + "n\nn\nn\nn\n4\ny\n";
    std::string run = "cd " + shell_quoted(folder) +
                      " && XDG_STATE_HOME=" + shell_quoted(folder + "/.state") + " " +
                      shell_quoted(session_program()) + " < input > /dev/full 2>/dev/null; echo $?";
    EXPECT_EQ(shell_output(run), "1\n");
    EXPECT_NE(read_whole_file(std::filesystem::path(folder) / "RAILDATA.DAT"), line_a);
    std::filesystem::remove_all(folder);
}

TEST(Reliability, OutputLostAtTheSaveQuestionEndsTheRunUnsaved)
{
    // Standard output a file that reaches its size limit just as the save question is asked:
    // the answer after it is never read, nothing is saved, and the run ends as failed.
    SKIP_UNDER_LAUNCHER("a file-size limit");
    std::string folder = make_session_folder();
    std::ofstream(std::filesystem::path(folder) / "RAILDATA.DAT", std::ios::binary) << line_a;
    std::ofstream(std::filesystem::path(folder) / "input", std::ios::binary) << "\n4\ny\n";
    std::string shown = file_question + menu;
    std::string run = "cd " + shell_quoted(folder) +
                      " && XDG_STATE_HOME=" + shell_quoted(folder + "/.state") +
                      " prlimit --fsize=" + std::to_string(shown.size()) + " " +
                      shell_quoted(session_program()) + " < input > output 2>/dev/null; echo $?";
    EXPECT_EQ(shell_output(run), "1\n");
    EXPECT_EQ(read_whole_file(std::filesystem::path(folder) / "output"), shown);
    EXPECT_EQ(files_in(folder), (Files{{"RAILDATA.DAT", line_a}, {"input", "\n4\ny\n"}, {"output", shown}}));
    std::filesystem::remove_all(folder);
}

TEST(Reliability, AnswersWithNulBytesAndCarriageReturns)
{
    struct {
        const char* name;
        std::string input;
        std::string output;
        Files after;
    } cases[] = {
        {"a NUL byte does not swallow the next answer",
         "\n9\0zz\n\n4\nn\n"s,
         start + wrong_number + menu + save_question,
         {{"RAILDATA.DAT", ""}}},
        {"CR LF answers",
         "\r\n1\r\na\r\n150\r\nf\r\nc\r\n30\r\nn\r\nn\r\nn\r\nn\r\nn\r\nn\r\nn\r\nn\r\nn\r\n4\r\ny\r\n",
         "",
         {{"RAILDATA.DAT", line_a}}},
        {"a file name of 200 characters",
         std::string(200, 'f') + "\n\n\n4\nn\n",
         file_question + bad_file_name + start + save_question,
         {{"RAILDATA.DAT", ""}}},
    };
    for (const auto& c : cases) {
        session_result result = run_session(c.input);
        if (!c.output.empty()) {
            EXPECT_EQ(result.output, c.output) << c.name;
        }
        EXPECT_EQ(result.status, 0) << c.name;
        EXPECT_EQ(result.files, c.after) << c.name;
    }
}

TEST(Reliability, NamesWithEscapeSequencesReachTheScreenAsQuestionMarks)
{
    // A block whose name came from a hand-edited file, with a left part.
    const std::string hostile =
        "\x1b]0;owned\x07 150 FEET 1 30 0 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\r\n";
    session_options options;
    options.files = {{"RAILDATA.DAT", hostile}};
    session_result result = run_session("\n3\n\x1b[2J\n\n1\n\x1b[2J\n" + ctc_track + "y\nn\nn\nn\n" +
                                            ctc_track + "3\n\x1b[2J\n\n4\nn\n",
                                        options);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.output.find('\x1b'), std::string::npos) << ::testing::PrintToString(result.output);
    EXPECT_NE(result.output.find("Data entry to the Left Structure of\n?[2J\n"), std::string::npos);
    EXPECT_NE(result.output.find("\nLine diagram of block -> ?[2J\n"), std::string::npos);
    // C1 controls, as a byte and in UTF-8, which some terminals obey as ESC [.
    const std::string c1_name = "A\x9b"
                                "2J\xc2\x9b"
                                "2J";
    session_options c1;
    c1.files = {
        {"RAILDATA.DAT", c1_name + " 150 FEET 1 30 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\r\n"}};
    session_result shown = run_session("\n3\n" + c1_name + "\n\n4\nn\n", c1);
    EXPECT_NE(shown.output.find("Line diagram of block -> A?2J?2J\n"), std::string::npos);
    c1.arguments = {"list"};
    session_result table = run_session("", c1);
    EXPECT_NE(table.output.find("\nA?2J?2J "), std::string::npos) << ::testing::PrintToString(table.output);
    session_options arguments;
    arguments.arguments = {"\x1b[2J"};
    EXPECT_EQ(
        run_session("", arguments).errors,
        "railblocks: unknown command '?[2J', and no data file has that name (try 'railblocks --help')\n");
}

// The names of `files`, for a failure's message.
static std::string names_of(const std::map<std::string, std::string>& files)
{
    std::string names;
    for (const auto& entry : files) {
        names += " '" + entry.first + "'";
    }
    return "the files:" + names;
}

// True once `folder` holds the new file of a save under way, which the
// Windows build names, with data in it: the program writes only after it
// has marked the file to go with the process.
static bool save_under_way(const std::string& folder)
{
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        if (entry.path().extension() == ".new" && entry.file_size(error) > 0) {
            return true;
        }
    }
    return false;
}

// True when the process `pid` holds the new file of a save that is not in
// place yet: a file without a name (" (deleted)", as the system shows an
// unnamed one) or with its temporary name.
static bool holds_unfinished_save(pid_t pid)
{
    std::string fds = "/proc/" + std::to_string(pid) + "/fd";
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(fds, error)) {
        std::string target = std::filesystem::read_symlink(entry.path(), error).string();
        bool unnamed =
            target.find("/#") != std::string::npos && target.find(" (deleted)") != std::string::npos;
        if (unnamed || (target.find("/.rb-") != std::string::npos && target.size() > 4 &&
                        target.compare(target.size() - 4, 4, ".new") == 0)) {
            return true;
        }
    }
    return false;
}

// True once the process `pid` is stopped, as the system reports it.
static bool is_stopped(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    std::size_t end = text.rfind(')');
    return end != std::string::npos && end + 2 < text.size() &&
           (text[end + 2] == 'T' || text[end + 2] == 't');
}

// Stops `pid` at a moment its save is under way, its new file made and not
// yet in place: watched, without stopping it (so that it is never starved
// of the processor), until the new file shows, then stopped and looked at
// again, so that the state the test goes on from is the one seen.  The
// process stays stopped.  Returns false when it ended first, or the save
// was over before it could be stopped.
static bool stop_during_save(pid_t pid)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30); // a safety net only
    while (std::chrono::steady_clock::now() < deadline) {
        if (kill(pid, 0) != 0) {
            return false;
        }
        if (!holds_unfinished_save(pid)) {
            std::this_thread::yield();
            continue;
        }
        if (kill(pid, SIGSTOP) != 0) {
            return false;
        }
        while (!is_stopped(pid)) {
            if (kill(pid, 0) != 0) {
                return false;
            }
            std::this_thread::yield();
        }
        if (holds_unfinished_save(pid)) {
            return true;
        }
        kill(pid, SIGCONT);
        return false;
    }
    return false;
}

// Sends `signal_number` while the save of `contents` is under way: caught
// stopped at that step where the system lets the test see it; through a
// launcher, as soon as the new file shows in `folder` with data in it.
static session_result signal_during_save(int signal_number, const std::string& contents,
                                         const std::string& folder = "")
{
    bool watch = !session_launcher().empty() && !folder.empty();
    session_options options;
    options.folder = folder;
    options.files = {{"RAILDATA.DAT", contents}};
    options.wait_for = save_question;
    options.timeout_seconds = 60;
    bool caught = false;
    options.then = [signal_number, watch, folder, &caught](pid_t pid, int input) {
        EXPECT_EQ(write(input, "y\n", 2), 2);
        if (!watch) {
            caught = stop_during_save(pid);
            if (caught) {
                kill(pid, signal_number);
                kill(pid, SIGCONT);
            }
            return;
        }
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30); // a safety net only
        while (!save_under_way(folder) && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::yield();
        }
        caught = save_under_way(folder);
        kill(pid, signal_number);
    };
    // A save too quick to be caught under way is run again, with a fresh copy of the file.
    for (int attempt = 0; attempt < 5; ++attempt) {
        session_result result = run_session("\n4\n", options);
        if (caught) {
            return result;
        }
        if (!folder.empty()) {
            std::filesystem::remove(std::filesystem::path(folder) / "RAILDATA.DAT");
        }
    }
    ADD_FAILURE() << "the save was never caught under way in five runs";
    return {};
}

TEST(Reliability, SigkillDuringASaveLeavesTheOldFileWholeAndNothingElse)
{
    // Saved by the program, so the old and the new contents are the same bytes;
    // larger through a launcher, so that the save outlasts the wait for it.
    const std::string contents = large_file(session_launcher().empty() ? 150000 : 400000);
    std::string folder = make_session_folder();
    session_result result = signal_during_save(SIGKILL, contents, folder);
    // Windows deletes the unfinished file as it closes the killed process's
    // files, which Wine does in its server once the process is gone.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10); // a safety net only
    while (!session_launcher().empty() && result.files.size() > 1 &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::yield();
        result.files = files_in(folder);
    }
    std::filesystem::remove_all(folder);
    EXPECT_EQ(result.status, 128 + SIGKILL);
    ASSERT_EQ(result.files.size(), 1U) << names_of(result.files);
    EXPECT_TRUE(result.files["RAILDATA.DAT"] == contents);
}

TEST(Reliability, SigquitDuringASaveWaitsForTheSaveAndLeavesNoTemporaryFile)
{
    SKIP_UNDER_LAUNCHER("POSIX signals");
    const std::string contents = large_file(150000);
    session_result result = signal_during_save(SIGQUIT, contents);
    EXPECT_EQ(result.status, 128 + SIGQUIT) << result.output.substr(result.output.size() - 200);
    ASSERT_EQ(result.files.size(), 1U) << names_of(result.files);
    EXPECT_TRUE(result.files["RAILDATA.DAT"] == contents);
}

// Runs `script` in bash in `folder` and returns what it printed.
static std::string in_shell(const std::string& folder, const std::string& script)
{
    return shell_output("cd '" + folder + "' && bash -c '" + script + "' 2>&1");
}

TEST(Reliability, OutputThatCanNoLongerBeWrittenEndsTheRunWithoutSaving)
{
    SKIP_UNDER_LAUNCHER("SIGPIPE and /dev/full");
    std::string folder = make_session_folder();
    std::string binary = RAILBLOCKS_BINARY;
    // The reader of the output goes away after the first byte, and only
    // then (told through the FIFO "gone") are the other answers given; the
    // program finds out at its next flush, before it reads the next answer.
    std::string status = in_shell(
        folder,
        "mkfifo gone; { printf \"\\n\"; cat gone >/dev/null; printf "
        "\"1\\nnew\\n150\\nf\\nc\\n30\\nn\\nn\\nn\\nn\\nn\\nn\\nn\\nn\\nn\\n4\\ny\\n\"; } 2>/dev/null | " +
            binary +
            " | { head -c 1 >/dev/null; exec <&-; : >gone; }; echo \"status ${PIPESTATUS[1]}\"; rm gone");
    EXPECT_EQ(status, "status 1\n");
    EXPECT_EQ(read_whole_file(std::filesystem::path(folder) / "RAILDATA.DAT"), "");
    EXPECT_EQ(in_shell(folder, binary + " --help >/dev/full; echo \"status $?\""),
              "railblocks: cannot write to standard output\nstatus 1\n");
    EXPECT_EQ(in_shell(folder, binary + " --version >/dev/full; echo \"status $?\""),
              "railblocks: cannot write to standard output\nstatus 1\n");
    std::filesystem::remove_all(folder);
}

TEST(Reliability, APipeClosedEarlyEndsTheCommandsQuietlyAndAFullDiskDoesNot)
{
    SKIP_UNDER_LAUNCHER("SIGPIPE and /dev/full");
    std::string folder = make_session_folder();
    std::string binary = RAILBLOCKS_BINARY;
    // Far more than a pipe holds, so that the program writes on after head has gone.
    std::ofstream(std::filesystem::path(folder) / "big.dat", std::ios::binary) << large_file(3000);
    for (const char* command :
         {"list big.dat", "export big.dat", "export --format json big.dat", "book big.dat"}) {
        EXPECT_EQ(in_shell(folder, binary + " " + command +
                                       " | head -c 10 >/dev/null; echo \"status ${PIPESTATUS[0]}\""),
                  "status 0\n")
            << command;
        EXPECT_EQ(in_shell(folder, binary + " " + command + " >/dev/full; echo \"status $?\""),
                  "railblocks: cannot write to standard output: No space left on device\nstatus 2\n")
            << command;
    }
    std::filesystem::remove_all(folder);
}
