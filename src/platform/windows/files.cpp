// The file layer on Windows: the wide-character calls, given the names as
// typed (UTF-8, or the system's code page when they are not UTF-8).
#include "platform/files.h"

#include "platform/paths.h"
#include "platform/process.h"
#include "platform/windows/wide_names.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <io.h>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <windows.h>

// ---- failures ---------------------------------------------------------------

// The words of the C library for the usual errors, so that messages read
// as on other systems; the system's own for the rest, written into `out`.
static const char* reason_of(DWORD error, char* out, std::size_t size)
{
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
        return std::strerror(ENOENT);
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
        return std::strerror(EACCES);
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return std::strerror(ENOSPC);
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return std::strerror(EEXIST);
    default:
        break;
    }
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error,
                                  0, out, static_cast<DWORD>(size), nullptr);
    while (length > 0 && (out[length - 1] == '\n' || out[length - 1] == '\r' || out[length - 1] == '.')) {
        out[--length] = '\0';
    }
    return length > 0 ? out : "unknown error";
}

// Fills `failure` with the words for the system's `error`.
static void fail(file_failure* failure, const char* action, DWORD error, const char* folder = nullptr)
{
    char text[sizeof failure->reason];
    file_fail(failure, action, reason_of(error, text, sizeof text), folder);
}

// ---- identity ---------------------------------------------------------------

static bool identity_of_handle(HANDLE handle, file_identity* identity, unsigned* links = nullptr)
{
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileInformationByHandle(handle, &info) == 0) {
        return false;
    }
    identity->device = info.dwVolumeSerialNumber;
    identity->inode = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    identity->size =
        static_cast<std::int64_t>((static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow);
    // 100-nanosecond steps since 1601, as seconds and nanoseconds since 1970.
    std::uint64_t written = (static_cast<std::uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) |
                            info.ftLastWriteTime.dwLowDateTime;
    identity->modified_seconds = static_cast<std::int64_t>(written / 10000000U) - 11644473600LL;
    identity->modified_nanoseconds = static_cast<std::int64_t>(written % 10000000U) * 100;
    identity->changed_seconds = 0; // no time here that no program can set back
    identity->changed_nanoseconds = 0;
    if (links != nullptr) {
        *links = static_cast<unsigned>(info.nNumberOfLinks);
    }
    return true;
}

file_entry file_entry_of(const char* path, file_identity* identity)
{
    std::wstring wide = windows_wide(path);
    DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        return ENTRY_NONE;
    }
    bool plain = (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0;
    return plain && file_identity_of(path, identity) ? ENTRY_REGULAR : ENTRY_OTHER;
}

bool file_identity_of(const char* path, file_identity* identity)
{
    std::wstring wide = windows_wide(path);
    DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return false;
    }
    HANDLE handle = CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return false;
    }
    bool known = identity_of_handle(handle, identity);
    CloseHandle(handle);
    return known;
}

// ---- opening ----------------------------------------------------------------

file_kind file_kind_of(const char* path)
{
    struct _stat64 info {};
    if (_wstat64(windows_wide(path).c_str(), &info) != 0) {
        return FILE_KIND_NONE;
    }
    if ((info.st_mode & _S_IFMT) == _S_IFREG) {
        return FILE_KIND_REGULAR;
    }
    if ((info.st_mode & _S_IFMT) == _S_IFDIR) {
        return FILE_KIND_FOLDER;
    }
    return (info.st_mode & _S_IFMT) == _S_IFCHR ? FILE_KIND_DEVICE : FILE_KIND_OTHER;
}

// The run's lock: one byte far beyond any data, so that reading the file is
// never blocked, only a second lock.
static bool take_lock(HANDLE handle, bool* locked)
{
    OVERLAPPED where{};
    where.Offset = 0xFFFFFFFEU;
    where.OffsetHigh = 0x7FFFFFFFU;
    *locked = LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &where) != 0;
    return *locked || GetLastError() != ERROR_LOCK_VIOLATION;
}

static std::FILE* refuse(HANDLE handle, const std::wstring& path, bool created, file_failure* failure,
                         const char* action, const char* reason)
{
    CloseHandle(handle);
    if (created) {
        DeleteFileW(path.c_str());
    }
    file_fail(failure, action, reason);
    return nullptr;
}

std::FILE* file_open_data(const char* path, bool create, file_state* state, file_failure* failure)
{
    *state = file_state{};
    std::wstring wide = windows_wide(path);
    DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        file_fail(failure, "cannot be read", std::strerror(EISDIR));
        return nullptr;
    }
    const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    HANDLE handle = CreateFileW(wide.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD opened = handle == INVALID_HANDLE_VALUE ? GetLastError() : ERROR_SUCCESS;
    if (opened == ERROR_FILE_NOT_FOUND || opened == ERROR_PATH_NOT_FOUND) {
        if (!create) {
            file_fail(failure, "cannot be read", std::strerror(ENOENT));
            return nullptr;
        }
        handle = CreateFileW(wide.c_str(), GENERIC_READ, share, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                             nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            fail(failure, "cannot be created", GetLastError());
            return nullptr;
        }
        state->created = true;
    } else if (handle == INVALID_HANDLE_VALUE) {
        fail(failure, "cannot be read", opened);
        return nullptr;
    }
    if (GetFileType(handle) != FILE_TYPE_DISK) {
        return refuse(handle, wide, state->created, failure, "cannot be read", "it is not a regular file");
    }
    if (!take_lock(handle, &state->locked)) {
        return refuse(handle, wide, state->created, failure, "cannot be opened",
                      "it is in use by another run of railblocks");
    }
    identity_of_handle(handle, &state->identity, &state->links);
    attributes = GetFileAttributesW(wide.c_str());
    state->read_only = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
    int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY | _O_BINARY);
    std::FILE* stream = fd >= 0 ? _fdopen(fd, "rb") : nullptr;
    if (stream == nullptr) {
        return refuse(handle, wide, state->created, failure, "cannot be read", std::strerror(errno));
    }
    // A save's new file is deleted when its process ends, so nothing stale is left to remove.
    state->mode = 0666;
    path_copy(state->target, path, FILE_PATH_SIZE);
    return stream;
}

// ---- replacing --------------------------------------------------------------

// Ctrl-C and Ctrl-Break wait while a save is under way.
static BOOL WINAPI ignore_console_event(DWORD)
{
    return TRUE;
}

// Marks the open file to be deleted when it is closed, or not.
static bool set_delete_on_close(HANDLE handle, bool doomed)
{
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = doomed ? TRUE : FALSE;
    return SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof disposition) != 0;
}

static void release(file_replacement*)
{
    SetConsoleCtrlHandler(ignore_console_event, FALSE);
}

bool file_begin_replace(const char* path, const file_state* loaded, file_replacement* r,
                        file_failure* failure, save_steps* steps)
{
    (void)loaded; // a new file takes the folder's permissions here
    r->fd = -1;
    r->stream = nullptr;
    r->handle = nullptr;
    r->steps = steps;
    if (steps != nullptr) {
        *steps = save_steps{};
    }
    path_copy(r->target, path, FILE_PATH_SIZE);
    DWORD attributes = GetFileAttributesW(windows_wide(path).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        file_fail(failure, "could not be saved", std::strerror(EISDIR)); // no file can be moved over a folder
        return false;
    }
    path_folder_of(r->target, r->folder, FILE_PATH_SIZE);
    SetConsoleCtrlHandler(ignore_console_event, TRUE);
    HANDLE handle = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < 16 && handle == INVALID_HANDLE_VALUE; ++attempt) {
        // A fresh random name each try, so that no other run's file is ever touched.
        file_temporary_name(r->target, "new", process_random(), r->temporary);
        handle = CreateFileW(windows_wide(r->temporary).c_str(), GENERIC_WRITE | DELETE, 0, nullptr,
                             CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) {
            break;
        }
    }
    if (handle == INVALID_HANDLE_VALUE) {
        DWORD error = GetLastError();
        release(r);
        fail(failure, "could not be saved", error, r->folder);
        return false;
    }
    r->handle = handle;
    // Until the save is complete the new file goes with the process, however it ends.
    r->unnamed = set_delete_on_close(handle, true);
    r->mode = 0666;
    r->fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
    r->stream = r->fd >= 0 ? _fdopen(r->fd, "wb") : nullptr;
    if (r->stream == nullptr) {
        file_abandon_replace(r);
        file_fail(failure, "could not be saved", std::strerror(errno));
        return false;
    }
    if (steps != nullptr) {
        steps->unnamed = r->unnamed;
        steps->mode = r->mode;
        steps->signals_held = true;
    }
    return true;
}

void file_abandon_replace(file_replacement* r)
{
    if (r->stream != nullptr) {
        std::fclose(r->stream);
    } else if (r->fd >= 0) {
        _close(r->fd);
    } else if (r->handle != nullptr) {
        CloseHandle(static_cast<HANDLE>(r->handle));
    }
    r->stream = nullptr;
    r->fd = -1;
    r->handle = nullptr;
    DeleteFileW(windows_wide(r->temporary).c_str()); // gone already when it was to be deleted on close
    release(r);
}

// Keeps the file `target` as `backup`, byte for byte.
static bool keep_backup(const char* target, const char* backup)
{
    std::wstring from = windows_wide(target);
    if (GetFileAttributesW(from.c_str()) == INVALID_FILE_ATTRIBUTES) {
        return true; // nothing there to keep
    }
    char staging[FILE_PATH_SIZE];
    file_temporary_name(backup, "bak", process_random(), staging);
    std::wstring staged = windows_wide(staging);
    if (CopyFileW(from.c_str(), staged.c_str(), TRUE) == 0) {
        return false;
    }
    if (MoveFileExW(staged.c_str(), windows_wide(backup).c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) == 0) {
        DeleteFileW(staged.c_str());
        return false;
    }
    return true;
}

static bool move_over(const file_replacement* r)
{
    return MoveFileExW(windows_wide(r->temporary).c_str(), windows_wide(r->target).c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

// Moves the new file over the old one.  Some systems refuse while the old
// one is open: then the run's own stream on it is closed (the lock goes
// with it) and the move tried again; should it still fail, the old file is
// opened and locked again for the rest of the run.
static bool move_into_place(const file_replacement* r, std::FILE** held)
{
    if (move_over(r)) {
        return true;
    }
    DWORD error = GetLastError();
    if ((error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION) || held == nullptr ||
        *held == nullptr) {
        SetLastError(error);
        return false;
    }
    std::fclose(*held);
    *held = nullptr;
    if (move_over(r)) {
        return true;
    }
    error = GetLastError();
    file_state state{};
    file_failure ignored{};
    *held = file_open_data(r->target, false, &state, &ignored);
    SetLastError(error);
    return false;
}

bool file_finish_replace(file_replacement* r, const char* backup, std::FILE** held, file_failure* failure)
{
    auto handle = static_cast<HANDLE>(r->handle);
    bool written =
        std::ferror(r->stream) == 0 && std::fflush(r->stream) == 0 && FlushFileBuffers(handle) != 0;
    if (!written) {
        int error = errno;
        file_abandon_replace(r);
        file_fail(failure, "could not be saved", std::strerror(error != 0 ? error : EIO));
        return false;
    }
    if (backup != nullptr && !keep_backup(r->target, backup)) {
        DWORD error = GetLastError();
        file_abandon_replace(r);
        fail(failure, "could not be kept as a backup, so it was not saved over", error);
        return false;
    }
    if (r->steps != nullptr) {
        r->steps->backup_kept = backup != nullptr;
    }
    // Complete and on disk: from here on the new file stays, under its temporary name until the move.
    if (r->unnamed && !set_delete_on_close(handle, false)) {
        DWORD error = GetLastError();
        file_abandon_replace(r);
        fail(failure, "could not be saved", error);
        return false;
    }
    std::fclose(r->stream);
    r->stream = nullptr;
    r->fd = -1;
    r->handle = nullptr;
    if (!move_into_place(r, held)) {
        DWORD error = GetLastError();
        DeleteFileW(windows_wide(r->temporary).c_str());
        release(r);
        fail(failure, "could not be saved", error);
        return false;
    }
    if (r->steps != nullptr) {
        r->steps->folder_synced = true; // MOVEFILE_WRITE_THROUGH returns once the move is on disk
        path_copy(r->steps->synced_folder, r->folder, FILE_PATH_SIZE);
    }
    release(r);
    return true;
}

// ---- the standard streams ---------------------------------------------------

void file_guard_standard_streams()
{
    if (_get_osfhandle(0) < 0) {
        (void)std::freopen("NUL", "r", stdin);
    }
    if (_get_osfhandle(1) < 0) {
        (void)std::freopen("NUL", "w", stdout);
    }
    if (_get_osfhandle(2) < 0) {
        (void)std::freopen("NUL", "w", stderr);
    }
}
