/*
 * Gives tests a scratch folder of their own and ways to limit or count process resources. The
 * fixture makes a randomly named folder under the temporary root, works inside it, then returns to
 * the earlier directory and deletes it. File size limits and the signal handler are process-wide,
 * so they last as long as the bounding object.
 */
#include "support/folder.h"

#include "support/memory_file.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>
#if !defined(_WIN32)
#include <sys/resource.h>
#endif

std::string temporary_root()
{
    const char* root = std::getenv("TMPDIR");
    if (root != nullptr && root[0] != '\0') {
        return root;
    }
    return std::filesystem::temp_directory_path().string();
}

#if !defined(_WIN32)
file_size_bound::file_size_bound(long most)
{
    rlimit before{};
    getrlimit(RLIMIT_FSIZE, &before);
    before_soft = static_cast<long>(before.rlim_cur);
    before_hard = static_cast<long>(before.rlim_max);
    // Only the soft limit changes; keeping the hard one lets the destructor raise the soft limit
    // again without privileges.
    rlimit bound{static_cast<rlim_t>(most), before.rlim_max};
    setrlimit(RLIMIT_FSIZE, &bound);
    // With the signal ignored, a write starting at the limit fails with EFBIG instead of killing
    // the process.
    was = std::signal(SIGXFSZ, SIG_IGN);
}

file_size_bound::~file_size_bound()
{
    rlimit before{static_cast<rlim_t>(before_soft), static_cast<rlim_t>(before_hard)};
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, was);
}
#endif

static std::size_t entries_in(const char* folder)
{
    std::error_code error;
    std::filesystem::directory_iterator entries(folder, error);
    return error ? 0
                 : static_cast<std::size_t>(std::distance(entries, std::filesystem::directory_iterator()));
}

// The count includes the descriptor that the listing itself holds open, so compare two counts
// rather than reading one as exact.
std::size_t open_descriptor_count()
{
    return entries_in("/proc/self/fd");
}

std::size_t running_thread_count()
{
    return entries_in("/proc/self/task");
}

std::filesystem::path make_temporary_folder(const std::string& prefix)
{
    static std::mt19937_64 random(std::random_device{}());
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::filesystem::path path =
            std::filesystem::path(temporary_root()) / (prefix + std::to_string(random()));
        std::error_code error;
        // An existing name yields false without an error, so another number is drawn; after 100
        // failures the caller gets an empty path.
        if (std::filesystem::create_directory(path, error)) {
            return path;
        }
    }
    return {};
}

void TempFolder::SetUp()
{
    folder = make_temporary_folder("railblocks-test-");
    ASSERT_FALSE(folder.empty());
    previous = std::filesystem::current_path();
    std::filesystem::current_path(folder);
}

void TempFolder::TearDown()
{
    // Leaves the folder before it is deleted, so the process is not left in a removed directory.
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(folder);
}

void TempFolder::put_file(const std::string& name, const std::string& contents) const
{
    // The temporary stream closes at the end of the statement, so the contents are flushed before
    // returning.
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
    // Directory order is unspecified; sorting makes files b and a always give "a b".
    std::sort(names.begin(), names.end());
    std::string joined;
    for (const std::string& name : names) {
        joined += (joined.empty() ? "" : " ") + name;
    }
    return joined;
}
