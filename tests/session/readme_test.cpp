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

// Runs `command` with bash in `folder`, railblocks first on the PATH.
std::string run_shell(const std::string& folder, const std::string& command)
{
    std::filesystem::path program = RAILBLOCKS_BINARY;
    std::string script = "cd " + shell_quoted(folder) +
                         " && PATH=" + shell_quoted(program.parent_path().string()) + ":\"$PATH\" && " +
                         command;
    return shell_output("bash -c " + shell_quoted(script) + " 2>&1 </dev/null");
}

} // namespace

TEST(Readme, EveryExampleRunsAsShown)
{
    SKIP_UNDER_LAUNCHER("the README's examples run the program built for this system");
    std::ifstream file(std::string(RAILBLOCKS_SOURCE_DIR) + "/README.md");
    std::stringstream readme;
    readme << file.rdbuf();
    std::vector<example> examples = examples_of(readme.str());
    ASSERT_GE(examples.size(), 8U);
    std::string folder = make_session_folder();
    std::filesystem::copy(std::string(RAILBLOCKS_SOURCE_DIR) + "/docs", folder + "/docs");
    std::filesystem::copy_file(folder + "/docs/layout.dat", folder + "/RAILDATA.DAT");
    for (const example& e : examples) {
        EXPECT_EQ(run_shell(folder, e.command), e.output) << "README.md:" << e.line << ": " << e.command;
    }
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
