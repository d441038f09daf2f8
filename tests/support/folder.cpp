#include "support/folder.h"

#include "support/memory_file.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <vector>

std::string temporary_root()
{
    const char* root = std::getenv("TMPDIR");
    return root != nullptr && root[0] != '\0' ? root : "/tmp";
}

void TempFolder::SetUp()
{
    std::string name = temporary_root() + "/railblocks-test-XXXXXX";
    ASSERT_NE(mkdtemp(name.data()), nullptr);
    folder = name;
    previous = std::filesystem::current_path();
    std::filesystem::current_path(folder);
}

void TempFolder::TearDown()
{
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(folder);
}

void TempFolder::put_file(const std::string& name, const std::string& contents) const
{
    std::ofstream(folder / name, std::ios::binary) << contents;
}

std::string TempFolder::file(const std::string& name) const
{
    if (!std::filesystem::exists(folder / name)) {
        return "<missing>";
    }
    return read_whole_file(folder / name);
}

std::string TempFolder::entries() const
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    std::string joined;
    for (const std::string& name : names) {
        joined += (joined.empty() ? "" : " ") + name;
    }
    return joined;
}
