// The browser that prints a book is found where each system keeps it: on
// PATH here, and on Windows also in the folders Edge and Chrome are
// installed in, which are seldom on PATH; and it gets its arguments whole,
// blanks and quotes in them too.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <vector>

#include "platform/process.h"
#include "support/environment.h"
#include "support/folder.h"

namespace {

void make_file(const std::filesystem::path& path)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << "a stand-in\n";
#if !defined(_WIN32)
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
#endif
}

} // namespace

#if defined(_WIN32)
TEST(Browser, EdgeAndChromeAreFoundInTheFoldersTheyAreInstalledIn)
{
    std::filesystem::path folder = make_temporary_folder("browser-");
    variable_as programs("ProgramFiles", (folder / "Program Files").string());
    variable_as programs_x86("ProgramFiles(x86)", (folder / "Program Files (x86)").string());
    variable_as local("LocalAppData", (folder / "Local").string());
    variable_as path("PATH", (folder / "none").string());
    EXPECT_EQ(process_find_browser(), "");
    EXPECT_NE(std::string(process_browser_hint()).find("Microsoft Edge"), std::string::npos);
    std::filesystem::path chrome = folder / "Local" / "Google" / "Chrome" / "Application" / "chrome.exe";
    make_file(chrome);
    EXPECT_EQ(process_find_browser(), chrome.string());
    // Edge, which every Windows 10 and 11 has, comes first wherever it is.
    std::filesystem::path edge =
        folder / "Program Files (x86)" / "Microsoft" / "Edge" / "Application" / "msedge.exe";
    make_file(edge);
    EXPECT_EQ(process_find_browser(), edge.string());
    std::filesystem::remove_all(folder);
}
#else
TEST(Browser, ChromiumIsFoundOnPathByItsNames)
{
    std::filesystem::path folder = make_temporary_folder("browser-");
    variable_as path("PATH", folder.string());
    EXPECT_EQ(process_find_browser(), "");
    EXPECT_NE(std::string(process_browser_hint()).find("apt-get install chromium"), std::string::npos);
    make_file(folder / "google-chrome");
    EXPECT_EQ(process_find_browser(), "google-chrome");
    make_file(folder / "chromium");
    EXPECT_EQ(process_find_browser(), "chromium");
    std::filesystem::remove_all(folder);
}
#endif

// A temporary folder of a user named with a blank ("C:\\Users\\Ann Lee\\...")
// reaches the browser as one argument, as do quotes and backslashes.
TEST(Browser, AProgramGetsEveryArgumentWhole)
{
    std::filesystem::path folder = make_temporary_folder("browser-");
    std::filesystem::path errors = folder / "said.txt";
    const std::vector<std::string> given = {"plain",  "with a blank", "a \"quote\"",
                                            "ends\\", "C:\\a b\\",    ""};
    std::vector<std::string> arguments = {ECHO_ARGUMENTS};
    arguments.insert(arguments.end(), given.begin(), given.end());
    ASSERT_EQ(process_run(arguments, errors.string(), {}), 0);
    std::ifstream said(errors);
    std::string expected;
    for (const std::string& argument : given) {
        expected += "[" + argument + "]\n";
    }
    std::string got((std::istreambuf_iterator<char>(said)), std::istreambuf_iterator<char>());
    EXPECT_EQ(got, expected);
    said.close();
    std::filesystem::remove_all(folder);
}
