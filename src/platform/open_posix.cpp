#include "platform/files.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/paths.h"
#include "platform/posix_files.h"

// The modification time's field has another name on Apple's systems.
#if defined(__APPLE__)
#define RAILBLOCKS_MTIME st_mtimespec
#else
#define RAILBLOCKS_MTIME st_mtim
#endif

static file_identity identity_of(const struct stat& info)
{
    return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino),
            static_cast<std::int64_t>(info.st_size), static_cast<std::int64_t>(info.RAILBLOCKS_MTIME.tv_sec),
            static_cast<std::int64_t>(info.RAILBLOCKS_MTIME.tv_nsec)};
}

bool file_identity_of(const char* path, file_identity* identity)
{
    struct stat info {};
    if (stat(path, &info) != 0 || !S_ISREG(info.st_mode)) {
        return false;
    }
    *identity = identity_of(info);
    return true;
}

// Whether the user may write the file: by its permission bits, and for root
// whether any write bit is set at all.
static bool is_read_only(const struct stat& info)
{
    uid_t user = geteuid();
    if (user == 0) {
        return (info.st_mode & 0222) == 0;
    }
    if (info.st_uid == user) {
        return (info.st_mode & S_IWUSR) == 0;
    }
    if (info.st_gid == getegid()) {
        return (info.st_mode & S_IWGRP) == 0;
    }
    return (info.st_mode & S_IWOTH) == 0;
}

static bool is_dangling_link(const char* path)
{
    struct stat info {};
    return lstat(path, &info) == 0 && S_ISLNK(info.st_mode) && stat(path, &info) != 0 && errno == ENOENT;
}

// Opens without waiting: a FIFO opened for reading would otherwise block
// until a writer came.
static int open_existing(const char* path)
{
    return open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
}

static int create_missing(const char* path)
{
    // O_EXCL and O_NOFOLLOW: create the file only when nothing at all has the name.
    return open(path, O_RDONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0666);
}

// Takes the run's lock without waiting.  Returns false only when another
// run holds it; a file system without locks leaves the file unlocked.
static bool take_lock(int fd, bool* locked)
{
    *locked = false;
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
        *locked = true;
        return true;
    }
    return errno != EWOULDBLOCK && errno != EAGAIN;
}

static std::FILE* refuse(int fd, const char* path, bool created, file_failure* failure, const char* action,
                         const char* reason)
{
    close(fd);
    if (created) {
        unlink(path);
    }
    posix_fail(failure, action, reason);
    return nullptr;
}

std::FILE* file_open_data(const char* path, bool create, file_state* state, file_failure* failure)
{
    *state = file_state{};
    if (is_dangling_link(path)) {
        posix_fail(failure, "cannot be created", "it is a symbolic link to a missing file");
        return nullptr;
    }
    int fd = open_existing(path);
    if (fd < 0 && errno == ENOENT && !create) {
        posix_fail(failure, "cannot be read", std::strerror(ENOENT));
        return nullptr;
    }
    if (fd < 0 && errno == ENOENT) {
        fd = create_missing(path);
        if (fd < 0) {
            posix_fail(failure, "cannot be created", std::strerror(errno));
            return nullptr;
        }
        state->created = true;
    } else if (fd < 0) {
        posix_fail(failure, "cannot be read", std::strerror(errno));
        return nullptr;
    }
    struct stat info {};
    if (fstat(fd, &info) != 0) {
        return refuse(fd, path, state->created, failure, "cannot be read", std::strerror(errno));
    }
    if (S_ISDIR(info.st_mode)) {
        return refuse(fd, path, false, failure, "cannot be read", std::strerror(EISDIR));
    }
    if (!S_ISREG(info.st_mode)) {
        return refuse(fd, path, false, failure, "cannot be read", "it is not a regular file");
    }
    int flags = fcntl(fd, F_GETFL);
    if (flags >= 0) {
        (void)fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    }
    if (!take_lock(fd, &state->locked)) {
        return refuse(fd, path, state->created, failure, "cannot be opened",
                      "it is in use by another run of railblocks");
    }
    std::FILE* stream = fdopen(fd, "r");
    if (stream == nullptr) {
        return refuse(fd, path, state->created, failure, "cannot be read", std::strerror(errno));
    }
    state->identity = identity_of(info);
    state->read_only = is_read_only(info);
    char target[FILE_PATH_SIZE];
    if (state->locked && posix_resolve_target(path, target)) {
        char stale[FILE_PATH_SIZE];
        file_temporary_name(target, "new", stale);
        posix_remove_if_regular(stale); // under the lock, nobody else's save can own it
    }
    return stream;
}

file_kind file_kind_of(const char* path)
{
    struct stat info {};
    if (stat(path, &info) != 0) {
        return FILE_KIND_NONE;
    }
    if (S_ISREG(info.st_mode)) {
        return FILE_KIND_REGULAR;
    }
    if (S_ISDIR(info.st_mode)) {
        return FILE_KIND_FOLDER;
    }
    return S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode) ? FILE_KIND_DEVICE : FILE_KIND_OTHER;
}
