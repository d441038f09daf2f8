// Programs found on PATH and run as the book runs its printer: standard
// input and output the null device, standard error into a file made for
// it alone, the exit status or the signal that ended it, and SIGPIPE and
// SIGXFSZ as a program usually has them though this one ignores them.
#if !defined(_WIN32)
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "platform/process.h"
#include "support/environment.h"
#include "support/folder.h"
#include "support/memory_file.h"

namespace {

void make_file(const std::filesystem::path& path, unsigned mode)
{
    std::ofstream(path) << "#!/bin/sh\nexit 0\n";
    chmod(path.c_str(), mode);
}

} // namespace

TEST(Process, AProgramIsOnPathOnlyAsAnExecutableFileInOneOfItsFolders)
{
    std::filesystem::path folder = make_temporary_folder("process-path-");
    for (const char* sub : {"a", "b", "c"}) {
        std::filesystem::create_directory(folder / sub);
    }
    make_file(folder / "a" / "plain", 0644);                  // not executable
    std::filesystem::create_directory(folder / "a" / "tool"); // a folder of the name
    make_file(folder / "c" / "tool", 0755);
    make_file(folder / "b" / "first", 0755);
    make_file(folder / "here", 0755);
    std::string a = (folder / "a").string();
    std::string b = (folder / "b").string();
    std::string c = (folder / "c").string();
    struct {
        std::string path;
        const char* name;
        bool found;
    } cases[] = {
        {a + ":" + b + ":" + c, "tool", true}, // past a folder of its name, in the last folder
        {a + ":" + b + ":" + c, "first", true},
        {a + ":" + b + ":" + c, "plain", false},
        {a + ":" + b + ":" + c, "missing", false},
        {a + ":" + b, "tool", false},
        {c, "tool", true},
        {c + ":", "here", true}, // an empty folder is the current one
        {":" + c, "here", true},
        {c + "::" + b, "here", true},
        {c, "here", false},
    };
    std::filesystem::path was = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    for (const auto& k : cases) {
        variable_as path("PATH", k.path);
        EXPECT_EQ(process_on_path(k.name), k.found) << k.name << " on " << k.path;
    }
    std::filesystem::current_path(was);
    std::filesystem::remove_all(folder);
}

TEST(Process, AProgramRunsWithNothingToReadItsErrorsInAFileOfItsOwnAndItsStatusTold)
{
    std::filesystem::path folder = make_temporary_folder("process-run-");
    std::string errors = (folder / "errors.txt").string();
    // This program ignores SIGPIPE and SIGXFSZ; the one it runs has them as usual.
    void (*pipe_was)(int) = std::signal(SIGPIPE, SIG_IGN);
    void (*size_was)(int) = std::signal(SIGXFSZ, SIG_IGN);
    int status = process_run({"sh", "-c",
                              "read line; echo \"read $?\" >&2; echo out; grep SigIgn /proc/self/status >&2; "
                              "exit 3"},
                             errors);
    std::signal(SIGPIPE, pipe_was);
    std::signal(SIGXFSZ, size_was);
    EXPECT_EQ(status, 3);
    std::string told = read_whole_file(errors);
    EXPECT_EQ(told.rfind("read 1\nSigIgn:\t", 0), 0U) << told; // standard input is at its end at once
    EXPECT_EQ(told.find("out"), std::string::npos) << told;    // standard output goes nowhere
    unsigned long ignored = std::stoul(told.substr(told.find('\t') + 1), nullptr, 16);
    EXPECT_EQ(ignored & (1UL << (SIGPIPE - 1)), 0UL) << told;
    EXPECT_EQ(ignored & (1UL << (SIGXFSZ - 1)), 0UL) << told;
    struct stat info = {};
    ASSERT_EQ(stat(errors.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600U);
    // Its errors' file is made for it: one that stands there already is never written.
    EXPECT_EQ(process_run({"sh", "-c", "echo again >&2"}, errors), -1);
    EXPECT_EQ(read_whole_file(errors), told);
    // A signal that ends it, and a program that is not there.
    EXPECT_EQ(process_run({"sh", "-c", "kill -TERM $$"}, (folder / "signal.txt").string()), 128 + SIGTERM);
    errno = 0;
    EXPECT_EQ(process_run({"railblocks-no-such-program"}, (folder / "none.txt").string()), -1);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(process_run({"true", "an", "argument"}, (folder / "true.txt").string()), 0);
    EXPECT_EQ(
        process_run({"sh", "-c", "test \"$1 $2\" = 'a b'", "sh", "a", "b"}, (folder / "args.txt").string()),
        0);
    std::filesystem::remove_all(folder);
}

TEST(Process, TheProcessorsAreOneOrMoreAndRandomNumbersDiffer)
{
    EXPECT_GE(process_processors(), 1);
    std::uint32_t first = process_random();
    bool differs = false;
    for (int k = 0; k < 8 && !differs; ++k) {
        differs = process_random() != first;
    }
    EXPECT_TRUE(differs);
}
#endif
