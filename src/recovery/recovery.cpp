#include "recovery/recovery.h"

#include <cstdio>
#include <fcntl.h>

#include "datafile/datafile.h"

#if defined(_WIN32)
#include <io.h>
#include <sys/stat.h>
#define RECOVERY_OPEN(name) _open(name, _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY, _S_IREAD | _S_IWRITE)
#define RECOVERY_STREAM(fd) _fdopen(fd, "wb")
#else
#include <sys/stat.h>
#include <unistd.h>
// O_NOFOLLOW: a link planted at the name is never written through.
#define RECOVERY_OPEN(name) open(name, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600)
#define RECOVERY_STREAM(fd) fdopen(fd, "w")
#endif

void recovery_name(const char* path, char* out)
{
    int length = std::snprintf(out, FILE_PATH_SIZE, "%s.recover", path);
    if (length < 0 || length >= FILE_PATH_SIZE) {
        out[0] = '\0';
    }
}

bool write_recovery(const char* path, const block* first)
{
    char name[FILE_PATH_SIZE];
    recovery_name(path, name);
    if (name[0] == '\0') {
        return false;
    }
    int fd = RECOVERY_OPEN(name);
    if (fd < 0) {
        return false;
    }
#if !defined(_WIN32)
    (void)fchmod(fd, 0600); // an older file of wider bits narrows too
#endif
    std::FILE* stream = RECOVERY_STREAM(fd);
    if (stream == nullptr) {
        std::remove(name);
        return false;
    }
    write_blocks(stream, first);
    bool written = std::ferror(stream) == 0 && std::fflush(stream) == 0;
    written = std::fclose(stream) == 0 && written;
    if (!written) {
        std::remove(name);
    }
    return written;
}

bool recovery_exists(const char* path)
{
    char name[FILE_PATH_SIZE];
    recovery_name(path, name);
    file_identity identity{};
    return name[0] != '\0' && file_entry_of(name, &identity) == ENTRY_REGULAR;
}

block* read_recovery(const char* path, block_pool* pool, bool* read)
{
    char name[FILE_PATH_SIZE];
    recovery_name(path, name);
    *read = false;
    std::FILE* stream = name[0] != '\0' ? std::fopen(name, "rb") : nullptr;
    if (stream == nullptr) {
        return nullptr;
    }
    load_report report{};
    block* first = load_blocks(stream, pool, &report);
    std::fclose(stream);
    *read = report.complete != 0;
    return first;
}

void remove_recovery(const char* path)
{
    char name[FILE_PATH_SIZE];
    recovery_name(path, name);
    if (name[0] != '\0') {
        std::remove(name);
    }
}
