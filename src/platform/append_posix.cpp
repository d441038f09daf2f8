/*
 * Opens a file for appending and checks it through the open descriptor, so that a path renamed
 * meanwhile cannot change what was checked; a companion call truncates such a file.
 */
#include "platform/files.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::FILE* file_open_append(const char* path, const file_identity* refused, file_failure* failure)
{
    // O_NONBLOCK keeps a FIFO from holding up the open; 0600, less the umask, counts only when the
    // file is created.
    int fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
    if (fd < 0) {
        // A FIFO with no reader, opened without waiting, is refused by the system with ENXIO.
        const char* why = errno == ELOOP   ? "it is a symbolic link"
                          : errno == ENXIO ? "it is not a regular file"
                                           : std::strerror(errno);
        file_fail(failure, "cannot be written", why);
        return nullptr;
    }
    struct stat info = {};
    bool looked = fstat(fd, &info) == 0;
    // Device and inode alone decide, so a hard link to the refused file matches too, whatever its
    // size or times.
    bool same = looked && refused != nullptr && static_cast<std::uint64_t>(info.st_dev) == refused->device &&
                static_cast<std::uint64_t>(info.st_ino) == refused->inode;
    const char* why = !looked                  ? std::strerror(errno)
                      : !S_ISREG(info.st_mode) ? "it is not a regular file"
                      : same                   ? "it is the data file itself"
                                               : nullptr;
    std::FILE* stream = why == nullptr ? fdopen(fd, "a") : nullptr;
    if (stream == nullptr) {
        file_fail(failure, "cannot be written", why != nullptr ? why : std::strerror(errno));
        // No stream took the descriptor over, so it is closed here.
        close(fd);
        return nullptr;
    }
    // Writes block again from here on: a regular file's never wait anyway.
    (void)fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return stream;
}

bool file_cut_back(std::FILE* stream, std::int64_t size)
{
    std::clearerr(stream);
    // With O_APPEND the next write lands at the new end without a seek.
    return ftruncate(fileno(stream), static_cast<off_t>(size)) == 0;
}
