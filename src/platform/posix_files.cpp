#include "platform/posix_files.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/paths.h"

// The file a save replaces: a symbolic link's target, so the link stays a
// link.
bool posix_resolve_target(const char* path, char* target)
{
    struct stat info = {};
    if (lstat(path, &info) == 0 && S_ISLNK(info.st_mode)) {
        char resolved[PATH_MAX];
        if (realpath(path, resolved) == nullptr) {
            return false;
        }
        path_copy(target, resolved, FILE_PATH_SIZE);
        return true;
    }
    if (std::strlen(path) >= PATH_MAX) {
        errno = ENAMETOOLONG;
        return false;
    }
    path_copy(target, path, FILE_PATH_SIZE);
    return true;
}

#if defined(__linux__) && defined(O_TMPFILE)
int posix_open_unnamed(const char* folder, unsigned mode)
{
    if (access("/proc/self/fd", X_OK) != 0) {
        errno = EOPNOTSUPP;
        return -1; // without /proc an unnamed file could not be given its name
    }
    return open(folder, O_TMPFILE | O_RDWR | O_CLOEXEC, static_cast<mode_t>(mode));
}
#else
int posix_open_unnamed(const char*, unsigned)
{
    errno = EOPNOTSUPP;
    return -1;
}
#endif
