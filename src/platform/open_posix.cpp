#include "platform/files.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/paths.h"
#include "platform/posix_files.h"

// The time fields have other names on Apple's systems.
#if defined(__APPLE__)
#define RAILBLOCKS_MTIME st_mtimespec
#define RAILBLOCKS_CTIME st_ctimespec
#else
#define RAILBLOCKS_MTIME st_mtim
#define RAILBLOCKS_CTIME st_ctim
#endif

static file_identity identity_of(const struct stat& info)
{
    return {static_cast<std::uint64_t>(info.st_dev),
            static_cast<std::uint64_t>(info.st_ino),
            static_cast<std::int64_t>(info.st_size),
            static_cast<std::int64_t>(info.RAILBLOCKS_MTIME.tv_sec),
            static_cast<std::int64_t>(info.RAILBLOCKS_MTIME.tv_nsec),
            static_cast<std::int64_t>(info.RAILBLOCKS_CTIME.tv_sec),
            static_cast<std::int64_t>(info.RAILBLOCKS_CTIME.tv_nsec)};
}

file_entry file_entry_of(const char* path, file_identity* identity)
{
    struct stat info = {};
    if (lstat(path, &info) != 0) {
        return errno == ENOENT || errno == ENOTDIR ? ENTRY_NONE : ENTRY_UNSEEN;
    }
    if (!S_ISREG(info.st_mode)) {
        return ENTRY_OTHER;
    }
    *identity = identity_of(info);
    return ENTRY_REGULAR;
}

bool file_identity_of(const char* path, file_identity* identity)
{
    struct stat info = {};
    if (stat(path, &info) != 0 || !S_ISREG(info.st_mode)) {
        return false;
    }
    *identity = identity_of(info);
    return true;
}

bool file_state_of_stream(std::FILE* stream, file_state* state)
{
    struct stat info = {};
    if (fstat(fileno(stream), &info) != 0) {
        return false;
    }
    state->identity = identity_of(info);
    state->mode = static_cast<unsigned>(info.st_mode & 07777);
    state->owner = static_cast<std::uint32_t>(info.st_uid);
    state->group = static_cast<std::uint32_t>(info.st_gid);
    state->links = static_cast<unsigned>(info.st_nlink);
    return true;
}

// Whether the user may write the file, as the system judges it (groups,
// access control lists, a read-only mount); root, whom the system lets
// write anything, is held back only by a file with no write bit at all.
static bool is_read_only(const char* path, const struct stat& info)
{
    if (geteuid() == 0) {
        return (info.st_mode & 0222) == 0;
    }
    return faccessat(AT_FDCWD, path, W_OK, AT_EACCESS) != 0;
}

// Whether the temporary `name` in `folder` is a stale one of this user's:
// a regular file of the same owner that no live run holds locked.  Takes
// the lock itself, so that no run can begin to hold it meanwhile; returns
// the descriptor to close after the removal, or -1.
static int stale_temporary(int folder, const char* name)
{
    int fd = openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return -1;
    }
    struct stat info = {};
    bool own = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == geteuid();
    if (!own || flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

static bool has_suffix(const char* name, const char* suffix)
{
    std::size_t length = std::strlen(name);
    std::size_t tail = std::strlen(suffix);
    return length >= tail && std::strcmp(name + length - tail, suffix) == 0;
}

// Removes what interrupted saves of `target` left in its folder: only
// temporaries named by its own rule, of this user, that no run holds.
static void remove_stale_temporaries(const char* target)
{
    char folder_name[FILE_PATH_SIZE];
    path_folder_of(target, folder_name, sizeof folder_name);
    char prefix[32];
    file_temporary_prefix(target, prefix);
    DIR* folder = opendir(folder_name);
    if (folder == nullptr) {
        return;
    }
    std::size_t prefix_length = std::strlen(prefix);
    for (dirent* entry = readdir(folder); entry != nullptr; entry = readdir(folder)) {
        const char* name = entry->d_name;
        bool ours = std::strncmp(name, prefix, prefix_length) == 0 &&
                    std::strlen(name) == prefix_length + 12 &&
                    (has_suffix(name, ".new") || has_suffix(name, ".bak"));
        int fd = ours ? stale_temporary(dirfd(folder), name) : -1;
        if (fd >= 0) {
            unlinkat(dirfd(folder), name, 0);
            close(fd);
        }
    }
    closedir(folder);
}

static bool is_dangling_link(const char* path)
{
    struct stat info = {};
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
    file_fail(failure, action, reason);
    return nullptr;
}

std::FILE* file_open_data(const char* path, bool create, file_state* state, file_failure* failure,
                          bool reader)
{
    create = create && !reader;
    *state = file_state{};
    if (is_dangling_link(path)) {
        file_fail(failure, "cannot be created", "it is a symbolic link to a missing file");
        return nullptr;
    }
    int fd = open_existing(path);
    if (fd < 0 && errno == ENOENT && !create) {
        file_fail(failure, "cannot be read", std::strerror(ENOENT));
        return nullptr;
    }
    if (fd < 0 && errno == ENOENT) {
        fd = create_missing(path);
        if (fd < 0) {
            file_fail(failure, "cannot be created", std::strerror(errno));
            return nullptr;
        }
        state->created = true;
    } else if (fd < 0) {
        file_fail(failure, "cannot be read", std::strerror(errno));
        return nullptr;
    }
    struct stat info = {};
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
    if (!reader && !take_lock(fd, &state->locked)) {
        return refuse(fd, path, state->created, failure, "cannot be opened",
                      "it is in use by another run of railblocks");
    }
    std::FILE* stream = fdopen(fd, "r");
    if (stream == nullptr) {
        return refuse(fd, path, state->created, failure, "cannot be read", std::strerror(errno));
    }
    state->identity = identity_of(info);
    state->read_only = is_read_only(path, info);
    state->mode = static_cast<unsigned>(info.st_mode & 07777);
    state->owner = static_cast<std::uint32_t>(info.st_uid);
    state->group = static_cast<std::uint32_t>(info.st_gid);
    state->links = static_cast<unsigned>(info.st_nlink);
    // The name a save replaces is fixed now: a link swapped in later is never followed.
    if (!posix_resolve_target(path, state->target)) {
        path_copy(state->target, path, FILE_PATH_SIZE);
    }
    if (state->locked) {
        remove_stale_temporaries(state->target);
    }
    return stream;
}

file_kind file_kind_of(const char* path)
{
    struct stat info = {};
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
