#include "platform/files.h"

#include <cerrno>
#include <cstdio>

// A load reads a file here from its start to its end, one buffer at a time:
// a positioned read on a handle shared by threads moves its one file pointer.
bool file_reads_at(std::FILE*, std::int64_t*, std::int64_t*)
{
    return false;
}

long long file_read_at(std::FILE*, std::int64_t, char*, std::size_t)
{
    errno = ENOSYS;
    return -1;
}

bool file_seek(std::FILE* stream, std::int64_t offset)
{
    return _fseeki64(stream, offset, SEEK_SET) == 0;
}
