// The browser that prints a book is found where each system keeps it: on
// PATH here, and on Windows also in the folders Edge and Chrome are
// installed in, which are seldom on PATH.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "platform/process.h"
#include "support/folder.h"

namespace {

// Sets the variable `name` to `value` for the life of the guard, then puts
// it back as it was.
struct variable_guard {
    std::string name;
    bool had;
    std::string before;
    variable_guard(const std::string& variable, const std::string& value) : name(variable)
    {
        const char* was = std::getenv(name.c_str());
        had = was != nullptr;
        before = had ? was : "";
        set(value);
    }
    ~variable_guard()
    {
        set(had ? before : "");
    }
    void set(const std::string& value) const
    {
#if defined(_WIN32)
        _putenv_s(name.c_str(), value.c_str());
#else
        setenv(name.c_str(), value.c_str(), 1);
#endif
    }
};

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
    variable_guard programs("ProgramFiles", (folder / "Program Files").string());
    variable_guard programs_x86("ProgramFiles(x86)", (folder / "Program Files (x86)").string());
    variable_guard local("LocalAppData", (folder / "Local").string());
    variable_guard path("PATH", (folder / "none").string());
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
    variable_guard path("PATH", folder.string());
    EXPECT_EQ(process_find_browser(), "");
    EXPECT_NE(std::string(process_browser_hint()).find("apt-get install chromium"), std::string::npos);
    make_file(folder / "google-chrome");
    EXPECT_EQ(process_find_browser(), "google-chrome");
    make_file(folder / "chromium");
    EXPECT_EQ(process_find_browser(), "chromium");
    std::filesystem::remove_all(folder);
}
#endif
