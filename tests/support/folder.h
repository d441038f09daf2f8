// A fresh temporary folder that a test works in; removed afterwards.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

// Where tests make their temporary files and folders: $TMPDIR, or /tmp
// when it is not set.
std::string temporary_root();

// A new, empty folder under `temporary_root()` whose name begins with
// `prefix`; empty when none could be made.  The caller removes it.
std::filesystem::path make_temporary_folder(const std::string& prefix);

// How many descriptors this process has open, as /proc/self/fd lists them
// (0 where the system has no such list), so that a test can see that a
// call leaves none behind.
std::size_t open_descriptor_count();

// How many threads this process runs, as /proc/self/task lists them (0
// where the system has no such list), so that a test can see that a call
// leaves none running.
std::size_t running_thread_count();

#if !defined(_WIN32)
// While it stands, no file this process writes grows past `most` bytes: a
// write past it fails (SIGXFSZ ignored), as on a file system that is full
// for it.
struct file_size_bound {
    explicit file_size_bound(long most);
    ~file_size_bound();
    file_size_bound(const file_size_bound&) = delete;
    file_size_bound& operator=(const file_size_bound&) = delete;
    long before_soft;
    long before_hard;
    void (*was)(int);
};
#endif

class TempFolder : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Writes `contents` into the file `name` of the folder.
    void put_file(const std::string& name, const std::string& contents) const;
    // The bytes of the file `name`, or "<missing>" when there is none.
    std::string file(const std::string& name) const;
    // The names of the entries of the folder, sorted.
    std::string entries() const;

    std::filesystem::path folder;
    std::filesystem::path previous;
};
