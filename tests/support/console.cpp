/*
 * Swaps the process's standard streams at descriptor level, so output from both stdio and direct
 * writes is captured. The begin call parks the real output descriptor in file-level variables and
 * the end call restores it, so captures cannot nest. Standard input stays on the script
 * afterwards, which lets leftovers be read after the capture ends.
 */
#include "support/console.h"

#include "support/folder.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {
int saved_stdout = -1;
int capture_fd = -1;
std::string capture_path;
} // namespace

static std::string temporary_file(const std::string& contents, int* fd_out)
{
    std::string path = temporary_root() + "/railblocks-console-XXXXXX";
    // Replaces the X's in place, so `path` then holds the real name.
    int fd = mkstemp(path.data());
    if (fd < 0) {
        ADD_FAILURE() << "cannot create a temporary file";
        return {};
    }
    if (!contents.empty() &&
        write(fd, contents.data(), contents.size()) != static_cast<ssize_t>(contents.size())) {
        ADD_FAILURE() << "cannot write a temporary file";
    }
    if (fd_out != nullptr) {
        *fd_out = fd;
    } else {
        close(fd);
    }
    return path;
}

void console_begin(const std::string& input)
{
    std::string input_path = temporary_file(input, nullptr);
    if (std::freopen(input_path.c_str(), "r", stdin) == nullptr) {
        ADD_FAILURE() << "cannot redirect standard input";
    }
    // The open stream keeps the data readable after its name is gone.
    unlink(input_path.c_str());
    // Text buffered earlier would otherwise land in the capture.
    std::fflush(stdout);
    capture_path = temporary_file("", &capture_fd);
    saved_stdout = dup(STDOUT_FILENO);
    dup2(capture_fd, STDOUT_FILENO);
}

std::string console_end()
{
    std::fflush(stdout);
    dup2(saved_stdout, STDOUT_FILENO);
    close(saved_stdout);
    std::string output;
    // Descriptor 1 shared this offset, so it stands after the last byte written.
    lseek(capture_fd, 0, SEEK_SET);
    char chunk[4096];
    ssize_t got = 0;
    while ((got = read(capture_fd, chunk, sizeof chunk)) > 0) {
        output.append(chunk, static_cast<std::size_t>(got));
    }
    close(capture_fd);
    unlink(capture_path.c_str());
    return output;
}

std::string rest_of_input()
{
    std::string rest;
    // An int keeps byte 0xFF distinct from EOF.
    int c = 0;
    while ((c = std::getchar()) != EOF) {
        rest.push_back(static_cast<char>(c));
    }
    return rest;
}
