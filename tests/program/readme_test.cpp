// The README's examples, run as shown: every command line of an indented
// block that begins with "$ " is run by the shell where the README says to
// stand (a folder holding a copy of docs/ and of docs/layout.dat as
// RAILDATA.DAT), and what it writes (standard output and error together)
// must be the lines that follow it in the README.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "support/session.h"

namespace {

struct example {
    std::string command;
    std::string output;
    int line; // in the README, from 1
};

std::vector<example> examples_of(const std::string& readme)
{
    std::vector<example> found;
    std::istringstream in(readme);
    std::string line;
    int number = 0;
    example* open = nullptr;
    while (std::getline(in, line)) {
        ++number;
        if (line.rfind("    $ ", 0) == 0) {
            found.push_back({line.substr(6), "", number});
            open = &found.back();
        } else if (open != nullptr && line.rfind("    ", 0) == 0) {
            open->output += line.substr(4) + "\n";
        } else {
            open = nullptr;
        }
    }
    return found;
}

// A folder holding `railblocks`, a script that runs the program under test
// (through its launcher, for the Windows build under Wine).
std::string program_folder(const std::string& folder)
{
    std::string bin = folder + "/bin";
    std::filesystem::create_directory(bin);
    std::string launcher = session_launcher();
    std::string run =
        (launcher.empty() ? "" : shell_quoted(launcher) + " ") + shell_quoted(session_program());
    std::ofstream(bin + "/railblocks") << "#!/bin/sh\nexec " << run << " \"$@\"\n";
    std::filesystem::permissions(bin + "/railblocks", std::filesystem::perms::owner_all);
    return bin;
}

// Runs `command` with bash in `folder`, the programs of `bin` first on the PATH.
std::string run_shell(const std::string& folder, const std::string& bin, const std::string& command)
{
    std::string script =
        "cd " + shell_quoted(folder) + " && PATH=" + shell_quoted(bin) + ":\"$PATH\" && " + command;
    return shell_output("bash -c " + shell_quoted(script) + " 2>&1 </dev/null");
}

} // namespace

TEST(Readme, EveryExampleRunsAsShown)
{
    std::ifstream file(std::string(RAILBLOCKS_SOURCE_DIR) + "/README.md");
    std::stringstream readme;
    readme << file.rdbuf();
    std::vector<example> examples = examples_of(readme.str());
    ASSERT_GE(examples.size(), 8U);
    std::string bin = program_folder(make_session_folder());
    std::string folder = make_session_folder();
    std::filesystem::copy(std::string(RAILBLOCKS_SOURCE_DIR) + "/docs", folder + "/docs");
    std::filesystem::copy_file(folder + "/docs/layout.dat", folder + "/RAILDATA.DAT");
    for (const example& e : examples) {
        // The Windows build, run through its launcher, has no full-screen editor to list the keys of.
        if (!session_launcher().empty() && e.command.find("help edit") != std::string::npos) {
            continue;
        }
        EXPECT_EQ(run_shell(folder, bin, e.command), e.output) << "README.md:" << e.line << ": " << e.command;
    }
    std::filesystem::remove_all(std::filesystem::path(bin).parent_path());
    std::filesystem::remove_all(folder);
}

// The one install line at the README's top installs exactly what
// scripts/need asks for make run and make test, and git.
TEST(Readme, TheFirstInstallLineIsWhatTheBuildAndTheTestsNeed)
{
    std::ifstream file(std::string(RAILBLOCKS_SOURCE_DIR) + "/README.md");
    std::string line;
    const std::string head = "    sudo apt-get install -y --no-install-recommends ";
    while (std::getline(file, line) && line.rfind(head, 0) != 0) {
    }
    ASSERT_EQ(line.rfind(head, 0), 0U) << "no install line in README.md";
    std::istringstream words(line.substr(head.size()));
    std::vector<std::string> listed{std::istream_iterator<std::string>(words), {}};
    std::sort(listed.begin(), listed.end());
    std::string needed =
        shell_output("CXX=g++ " + shell_quoted(std::string(RAILBLOCKS_SOURCE_DIR) + "/scripts/need") +
                     " --packages test") +
        " git";
    std::istringstream needed_words(needed);
    std::vector<std::string> wanted{std::istream_iterator<std::string>(needed_words), {}};
    std::sort(wanted.begin(), wanted.end());
    EXPECT_EQ(listed, wanted) << line;
}

// `make` runs its sub-builds with the jobs the caller asked for: JOBS, else
// make's own -jN (on its command line or in MAKEFLAGS), else one a
// processor.
TEST(Makefile, TheSubBuildsTakeTheCallersJobs)
{
    const std::string make = "make -n -C " + shell_quoted(RAILBLOCKS_SOURCE_DIR) + " test 2>/dev/null";
    const struct {
        const char* how;
        std::string command;
        std::string jobs;
    } cases[] = {
        {"make -j3", "env -u MAKEFLAGS -u JOBS " + make + " -j3", "3"},
        {"MAKEFLAGS=-j2", "env -u JOBS MAKEFLAGS=-j2 " + make, "2"},
        {"JOBS=5 over -j2", "env -u MAKEFLAGS JOBS=5 " + make + " -j2", "5"},
    };
    for (const auto& c : cases) {
        std::string said = shell_output(c.command);
        EXPECT_NE(said.find("cmake --build --preset sanitize -j " + c.jobs + "\n"), std::string::npos)
            << c.how << ":\n"
            << said;
        EXPECT_NE(said.find("ctest --preset sanitize -j " + c.jobs + " "), std::string::npos) << c.how;
    }
}
