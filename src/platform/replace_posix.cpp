#include "platform/files.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/paths.h"
#include "platform/posix_files.h"
#include "platform/posix_signals.h"
#include "platform/process.h"

// The signals held during a save, so that none can end or stop it half
// done: every ending signal, the stopping ones, and SIGPIPE.
static sigset_t save_signals()
{
    sigset_t held;
    sigemptyset(&held);
    for (int signal_number : posix_ending_signals) {
        sigaddset(&held, signal_number);
    }
    for (int signal_number : posix_stopping_signals) {
        sigaddset(&held, signal_number);
    }
    sigaddset(&held, SIGPIPE);
    return held;
}

static void hold_signals(sigset_t* previous)
{
    sigset_t held = save_signals();
    sigprocmask(SIG_BLOCK, &held, previous);
}

static bool all_signals_held()
{
    sigset_t held = save_signals();
    sigset_t current;
    sigprocmask(SIG_BLOCK, nullptr, &current);
    for (int signal_number = 1; signal_number < NSIG; ++signal_number) {
        if (sigismember(&held, signal_number) == 1 && sigismember(&current, signal_number) != 1) {
            return false;
        }
    }
    return true;
}

static unsigned mode_for_new_file()
{
    mode_t mask = umask(0);
    umask(mask);
    return 0666U & ~static_cast<unsigned>(mask);
}

void file_output_state(const file_state* like, file_state* state)
{
    *state = file_state{};
    state->owner = static_cast<std::uint32_t>(geteuid());
    state->group = static_cast<std::uint32_t>(getegid());
    state->mode = like->mode & mode_for_new_file();
}

bool file_kept_state_of(const char* path, file_state* state)
{
    struct stat info = {};
    if (lstat(path, &info) != 0 || !S_ISREG(info.st_mode)) {
        return false;
    }
    *state = file_state{};
    state->owner = static_cast<std::uint32_t>(info.st_uid);
    state->group = static_cast<std::uint32_t>(info.st_gid);
    state->mode = static_cast<unsigned>(info.st_mode) & 07777U;
    return true;
}

#if defined(__linux__) && defined(O_TMPFILE)
// Gives the complete unnamed file a fresh random name of its own.
static bool name_unnamed(file_replacement* r)
{
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", r->fd);
    for (int attempt = 0; attempt < 16; ++attempt) {
        file_temporary_name(r->target, "new", process_random(), r->temporary);
        if (linkat(AT_FDCWD, link, AT_FDCWD, r->temporary, AT_SYMLINK_FOLLOW) == 0) {
            return true;
        }
        if (errno != EEXIST) {
            break;
        }
    }
    r->temporary[0] = '\0';
    return false;
}
#else
static bool name_unnamed(file_replacement*)
{
    errno = EOPNOTSUPP;
    return false;
}
#endif

static void release(file_replacement* r)
{
    sigprocmask(SIG_SETMASK, &r->previous, nullptr);
}

static void give_owner_and_mode(file_replacement* r, const file_state* loaded)
{
    if (loaded != nullptr) {
        // Keeps another user's file theirs when root saves it; refused otherwise, which is fine.
        (void)!fchown(r->fd, static_cast<uid_t>(loaded->owner), static_cast<gid_t>(loaded->group));
        r->mode = loaded->mode;
    } else {
        r->mode = mode_for_new_file();
    }
    (void)fchmod(r->fd, static_cast<mode_t>(r->mode));
}

// Creates the named new file `r->temporary`, a fresh random name each try,
// so that no other run's file is ever opened or removed.
static int create_named(file_replacement* r)
{
    for (int attempt = 0; attempt < 16; ++attempt) {
        file_temporary_name(r->target, "new", process_random(), r->temporary);
        int fd = open(r->temporary, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
    }
    return -1;
}

bool file_begin_replace(const char* target, const file_state* loaded, file_replacement* r,
                        file_failure* failure, save_steps* steps)
{
    r->fd = -1;
    r->stream = nullptr;
    r->steps = steps;
    r->temporary[0] = '\0';
    if (steps != nullptr) {
        *steps = save_steps{};
    }
    if (std::strlen(target) >= PATH_MAX) {
        file_fail(failure, "could not be saved", std::strerror(ENAMETOOLONG));
        return false;
    }
    path_copy(r->target, target, FILE_PATH_SIZE);
    path_folder_of(r->target, r->folder, FILE_PATH_SIZE);
    hold_signals(&r->previous);
    r->fd = posix_open_unnamed(r->folder, 0600);
    r->unnamed = r->fd >= 0;
    if (!r->unnamed) {
        r->fd = create_named(r);
    }
    if (r->fd < 0) {
        int error = errno;
        release(r);
        file_fail(failure, "could not be saved", std::strerror(error), r->folder);
        return false;
    }
    // Held until the file is in place, so that another run's clean-up knows it is alive.
    (void)flock(r->fd, LOCK_EX | LOCK_NB);
    give_owner_and_mode(r, loaded);
    r->stream = fdopen(r->fd, "w");
    if (r->stream == nullptr) {
        int error = errno;
        file_abandon_replace(r);
        file_fail(failure, "could not be saved", std::strerror(error));
        return false;
    }
    if (steps != nullptr) {
        steps->unnamed = r->unnamed;
        steps->mode = r->mode;
        steps->signals_held = all_signals_held();
    }
    return true;
}

void file_abandon_replace(file_replacement* r)
{
    if (r->stream != nullptr) {
        std::fclose(r->stream);
    } else if (r->fd >= 0) {
        close(r->fd);
    }
    r->stream = nullptr;
    r->fd = -1;
    if (!r->unnamed && r->temporary[0] != '\0') {
        unlink(r->temporary);
    }
    release(r);
}

static bool sync_folder(const char* folder)
{
    int fd = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    bool synced = fsync(fd) == 0;
    close(fd);
    return synced;
}

bool posix_copy_file(const char* from, const char* to, unsigned mode)
{
    int in = open(from, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (in < 0) {
        return false;
    }
    int out = open(to, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (out < 0) {
        close(in);
        return false;
    }
    (void)flock(out, LOCK_EX | LOCK_NB); // a partial copy is known as this run's while it lives
    char buffer[1 << 14];                // the call's own, so that nothing of a save outlives it
    bool copied = fchmod(out, static_cast<mode_t>(mode)) == 0;
    for (;;) {
        ssize_t got = read(in, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            copied = copied && got == 0;
            break;
        }
        for (ssize_t done = 0; done < got && copied;) {
            ssize_t put = write(out, buffer + done, static_cast<std::size_t>(got - done));
            if (put < 0 && errno == EINTR) {
                continue;
            }
            copied = put > 0;
            done += put > 0 ? put : 0;
        }
    }
    copied = copied && fsync(out) == 0;
    close(in);
    copied = close(out) == 0 && copied;
    if (!copied) {
        unlink(to);
    }
    return copied;
}

// Stages the backup of what stands at `target` under a fresh random name
// of the target's in its folder, which the backup shares: a second
// name for the entry itself, a symbolic link as a link, where the file
// system allows it, else a copy of a regular file.
static bool stage_backup(const char* target, const struct stat& info, char* staging)
{
    for (int attempt = 0; attempt < 16; ++attempt) {
        file_temporary_name(target, "bak", process_random(), staging); // beside the target, as the backup is
        // linkat without AT_SYMLINK_FOLLOW names the entry itself, never what a link points at.
        if (linkat(AT_FDCWD, target, AT_FDCWD, staging, 0) == 0) {
            return true;
        }
        if (errno == EEXIST) {
            continue;
        }
        return S_ISREG(info.st_mode) && posix_copy_file(target, staging, info.st_mode & 07777);
    }
    return false;
}

// Keeps what stands at the name `target` as `backup`.
static bool keep_backup(const char* target, const char* backup)
{
    struct stat info = {};
    if (lstat(target, &info) != 0) {
        return errno == ENOENT; // nothing there to keep
    }
    char staging[FILE_PATH_SIZE];
    if (!stage_backup(target, info, staging)) {
        return false;
    }
    if (std::rename(staging, backup) != 0) {
        int error = errno;
        unlink(staging);
        errno = error;
        return false;
    }
    return true;
}

static bool flush_new_file(file_replacement* r)
{
    return std::ferror(r->stream) == 0 && std::fflush(r->stream) == 0 && fsync(r->fd) == 0;
}

// Makes the new file, now at the target's name, the run's held file: a
// second descriptor of the same open file keeps the lock taken when it was
// created once the replacement's own stream is closed.  Where no
// descriptor is left for it, the run keeps its stream on the old file, and
// the next save's check of the file on disk is what still guards it.
static void hand_over_lock(const file_replacement* r, std::FILE** held)
{
    if (held == nullptr || *held == nullptr) {
        return;
    }
    int fd = fcntl(r->fd, F_DUPFD_CLOEXEC, 0);
    std::FILE* stream = fd >= 0 && lseek(fd, 0, SEEK_SET) == 0 ? fdopen(fd, "r") : nullptr;
    if (stream == nullptr) {
        if (fd >= 0) {
            close(fd);
        }
        return;
    }
    std::fclose(*held);
    *held = stream;
}

bool file_finish_replace(file_replacement* r, const char* backup, std::FILE** held, file_failure* failure)
{
    (void)held; // a file that is open can be renamed over here
    if (!flush_new_file(r)) {
        int error = errno;
        file_abandon_replace(r);
        file_fail(failure, "could not be saved", std::strerror(error));
        return false;
    }
    if (backup != nullptr && !keep_backup(r->target, backup)) {
        int error = errno;
        file_abandon_replace(r);
        file_fail(failure, "could not be saved", std::strerror(error));
        failure->action = "could not be kept as a backup, so it was not saved over";
        return false;
    }
    if (r->steps != nullptr) {
        r->steps->backup_kept = backup != nullptr;
    }
    if (r->unnamed) {
        if (!name_unnamed(r)) {
            int error = errno;
            file_abandon_replace(r);
            file_fail(failure, "could not be saved", std::strerror(error), r->folder);
            return false;
        }
        r->unnamed = false; // from here on it has a name to remove on failure
    }
    if (std::rename(r->temporary, r->target) != 0) {
        int error = errno;
        file_abandon_replace(r);
        file_fail(failure, "could not be saved", std::strerror(error));
        return false;
    }
    // Its data reached the disk with the sync above, so closing it can no longer lose anything.
    hand_over_lock(r, held);
    std::fclose(r->stream);
    r->stream = nullptr;
    r->fd = -1;
    // The new file is in place by now, so a folder that cannot be synced is
    // no reason to report the save as failed.
    bool synced = sync_folder(r->folder);
    if (r->steps != nullptr) {
        r->steps->folder_synced = synced;
        path_copy(r->steps->synced_folder, r->folder, FILE_PATH_SIZE);
    }
    release(r);
    return true;
}
