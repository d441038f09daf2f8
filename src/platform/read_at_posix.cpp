/*
 * Reads a regular file at given offsets beneath its stdio stream, leaving the stream's own
 * position alone until `file_seek` moves it.
 */
#include "platform/files.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

bool file_reads_at(std::FILE* stream, std::int64_t* size, std::int64_t* next)
{
    int fd = fileno(stream);
    struct stat info = {};
    if (fd < 0 || fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        return false;
    }
    // Asked of the stream, not the descriptor, whose offset may be further on because stdio reads
    // ahead.
    off_t place = ftello(stream);
    if (place < 0) {
        return false;
    }
    *size = info.st_size;
    *next = place;
    return true;
}

long long file_read_at(std::FILE* stream, std::int64_t offset, char* into, std::size_t size)
{
    int fd = fileno(stream);
    std::size_t done = 0;
    while (done < size) {
        // A short read goes on where it stopped: with 60 of 100 bytes got, the next call asks for
        // 40 at `offset` + 60.
        ssize_t got =
            pread(fd, into + done, size - done, static_cast<off_t>(offset) + static_cast<off_t>(done));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return -1;
        }
        if (got == 0) {
            break;
        }
        done += static_cast<std::size_t>(got);
    }
    return static_cast<long long>(done);
}

bool file_seek(std::FILE* stream, std::int64_t offset)
{
    return fseeko(stream, static_cast<off_t>(offset), SEEK_SET) == 0;
}
