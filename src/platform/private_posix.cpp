// The user's own files on POSIX systems: the state folder, private files
// read without following links or waiting, the names in a folder.
#include "platform/files.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/paths.h"
#include "platform/posix_files.h"

// The folder under which the state folder stands: $XDG_STATE_HOME when it
// is an absolute path, else ~/.local/state; empty when no home is known.
static std::string state_home()
{
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state != nullptr && state[0] == '/') {
        return state;
    }
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] != '/') {
        // With HOME unset or relative, the user database is asked for the real user's folder, and
        // its answer must pass the same test for a leading slash below.
        const passwd* entry = getpwuid(getuid());
        home = entry != nullptr ? entry->pw_dir : nullptr;
    }
    return home != nullptr && home[0] == '/' ? std::string(home) + "/.local/state" : std::string();
}

// Makes every missing folder of `path`, each owner-only.
static bool make_folders(const std::string& path)
{
    // The search starts at 1 to skip the root's slash. For "/home/u/x" the parts made are "/home",
    // "/home/u" and, once find gives npos and substr takes the whole text, "/home/u/x"; parents
    // must come first, as mkdir makes one level only.
    for (std::size_t at = path.find('/', 1);; at = path.find('/', at + 1)) {
        std::string part = path.substr(0, at);
        // EEXIST also comes back for a file or a link of that name, so success does not prove that
        // the last part is a folder; file_state_folder checks that itself.
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            return false;
        }
        if (at == std::string::npos) {
            return true;
        }
    }
}

bool file_state_folder(char* out, file_failure* failure)
{
    out[0] = '\0';
    std::string home = state_home();
    if (home.empty()) {
        file_fail(failure, "cannot be made", "no home folder is known (set HOME or XDG_STATE_HOME)");
        return false;
    }
    std::string folder = home + "/railblocks";
    // A length equal to PATH_MAX is refused too, since the terminator needs a byte.
    if (folder.size() >= PATH_MAX) {
        file_fail(failure, "cannot be made", std::strerror(ENAMETOOLONG));
        return false;
    }
    path_copy(out, folder.c_str(), FILE_PATH_SIZE);
    if (!make_folders(folder)) {
        file_fail(failure, "cannot be made", std::strerror(errno));
        return false;
    }
    struct stat info = {};
    // lstat, not stat: a symbolic link in the folder's own place is refused even when it leads to
    // a folder. Links higher up in the path are still followed.
    if (lstat(out, &info) != 0 || !S_ISDIR(info.st_mode)) {
        file_fail(failure, "cannot be used", "it is not a folder");
        return false;
    }
    if (info.st_uid != geteuid()) {
        file_fail(failure, "cannot be used", "it belongs to another user");
        return false;
    }
    // A folder of one's own made wider by hand is narrowed again.
    if ((info.st_mode & 077) != 0 && chmod(out, 0700) != 0) {
        file_fail(failure, "cannot be made private", std::strerror(errno));
        return false;
    }
    return true;
}

bool file_real_path(const char* path, char* out)
{
    char resolved[PATH_MAX];
    if (realpath(path, resolved) == nullptr) {
        return false;
    }
    path_copy(out, resolved, FILE_PATH_SIZE);
    return true;
}

void file_private_state(file_state* state)
{
    *state = file_state{};
    state->owner = static_cast<std::uint32_t>(geteuid());
    state->group = static_cast<std::uint32_t>(getegid());
    state->mode = 0600;
}

std::FILE* file_open_private(const char* path, std::int64_t largest, file_failure* failure)
{
    // O_NOFOLLOW guards the last part of the path only. The checks below ask the open descriptor,
    // not the name, so they hold for the very file that is read even if the name is replaced
    // meanwhile.
    int fd = open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        file_fail(failure, "cannot be read", std::strerror(errno));
        return nullptr;
    }
    struct stat info = {};
    // The first test that fails gives the reason, and the later ones rely on fstat having filled
    // `info`. A file of exactly `largest` bytes is accepted.
    const char* why = fstat(fd, &info) != 0      ? std::strerror(errno)
                      : !S_ISREG(info.st_mode)   ? "it is not a regular file"
                      : info.st_uid != geteuid() ? "it belongs to another user"
                      : info.st_size > largest   ? "it is larger than any data file it could stand for"
                                                 : nullptr;
    // From here a non-null stream owns the descriptor, and closing the stream closes it; on
    // failure it is closed by hand.
    std::FILE* stream = why == nullptr ? fdopen(fd, "rb") : nullptr;
    if (stream == nullptr) {
        file_fail(failure, "cannot be read", why != nullptr ? why : std::strerror(errno));
        close(fd);
        return nullptr;
    }
    // Reads block again from here on, as a regular file's reads never wait anyway.
    (void)fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return stream;
}

// A folder that cannot be opened gives the same empty list as one without a match. An empty prefix
// matches every entry, "." and ".." included.
std::vector<std::string> file_names_starting(const char* folder, const char* prefix)
{
    std::vector<std::string> names;
    DIR* dir = opendir(folder);
    if (dir == nullptr) {
        return names;
    }
    std::size_t length = std::strlen(prefix);
    for (const dirent* entry = readdir(dir); entry != nullptr; entry = readdir(dir)) {
        if (std::strncmp(entry->d_name, prefix, length) == 0) {
            names.emplace_back(entry->d_name);
        }
    }
    closedir(dir);
    // readdir promises no order; sorting by bytes makes the result repeatable, with "a10" before
    // "a2".
    std::sort(names.begin(), names.end());
    return names;
}
