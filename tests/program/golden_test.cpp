// The drawings and the book of one layout, byte for byte as reviewed: a
// layout of every kind of record (a block with a part on every side and
// every side track, a block with a part on one side, a flag without its
// part, a block alone, a Latin-1 name, a record that breaks the rules).
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <utime.h>
#include <vector>

#include "support/golden.h"
#include "support/memory_file.h"
#include "support/session.h"

namespace {

struct golden_case {
    const char* file; // in tests/golden/
    std::vector<std::string> arguments;
};

const std::vector<golden_case> golden_cases = {
    {"MAIN.svg", {"draw", "MAIN", "layout.dat", "--svg"}},
    {"MAIN-labels.svg", {"draw", "MAIN", "layout.dat", "--svg", "--labels"}},
    {"WEST-labels.svg", {"draw", "WEST", "layout.dat", "--svg", "--labels"}},
    {"SPUR-labels.svg", {"draw", "SPUR", "layout.dat", "--svg", "--labels"}},
    {"YARD-labels.svg", {"draw", "YARD", "layout.dat", "--svg", "--labels"}},
    {"WEST.txt", {"draw", "WEST", "layout.dat"}},
    {"WEST-fine.txt", {"draw", "WEST", "layout.dat", "--fine"}},
    {"book.html", {"book", "layout.dat"}},
};

} // namespace

TEST(Golden, TheDrawingsAndTheBookOfALayoutAreAsReviewed)
{
    std::string folder = make_session_folder();
    ASSERT_TRUE(write_whole_file(std::filesystem::path(folder) / "layout.dat", golden_text("layout.dat")));
    // The book names the time the file was last changed.
    utimbuf when{1767323045, 1767323045}; // 2026-01-02 03:04:05 UTC
    ASSERT_EQ(utime((folder + "/layout.dat").c_str(), &when), 0);
    for (const golden_case& c : golden_cases) {
        session_options options;
        options.folder = folder;
        options.arguments = c.arguments;
        options.environment = {{"LC_ALL", "C.UTF-8"}, {"LANG", "C.UTF-8"}};
        session_result result = run_session("", options);
        EXPECT_EQ(result.status, 0) << c.file;
        EXPECT_EQ(result.errors, "") << c.file;
        expect_golden(c.file, result.output);
    }
    std::filesystem::remove_all(folder);
}
