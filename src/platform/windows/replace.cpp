// Replacing the data file on Windows: a new file beside it, moved over it.
#include "platform/files.h"

#include "platform/paths.h"
#include "platform/process.h"
#include "platform/windows/wide_names.h"
#include "platform/windows/windows_files.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <io.h>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <windows.h>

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
        windows_fail(failure, "could not be saved", error, r->folder);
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
        windows_fail(failure, "could not be kept as a backup, so it was not saved over", error);
        return false;
    }
    if (r->steps != nullptr) {
        r->steps->backup_kept = backup != nullptr;
    }
    // Complete and on disk: from here on the new file stays, under its temporary name until the move.
    if (r->unnamed && !set_delete_on_close(handle, false)) {
        DWORD error = GetLastError();
        file_abandon_replace(r);
        windows_fail(failure, "could not be saved", error);
        return false;
    }
    std::fclose(r->stream);
    r->stream = nullptr;
    r->fd = -1;
    r->handle = nullptr;
    bool had_held = held != nullptr && *held != nullptr;
    if (!move_into_place(r, held)) {
        DWORD error = GetLastError();
        DeleteFileW(windows_wide(r->temporary).c_str());
        release(r);
        windows_fail(failure, "could not be saved", error);
        return false;
    }
    if (r->steps != nullptr) {
        r->steps->folder_synced = true; // MOVEFILE_WRITE_THROUGH returns once the move is on disk
        path_copy(r->steps->synced_folder, r->folder, FILE_PATH_SIZE);
    }
    if (had_held) {
        // The new file's handle could not go through the move: the lock is taken again on it.
        if (*held != nullptr) {
            std::fclose(*held);
        }
        file_state state{};
        file_failure ignored{};
        *held = file_open_data(r->target, false, &state, &ignored);
    }
    release(r);
    return true;
}

// A new file takes its folder's permissions on Windows: the states only
// carry the bits along.
void file_output_state(const file_state* like, file_state* state)
{
    *state = file_state{};
    state->mode = like->mode & 0666U;
}

bool file_kept_state_of(const char* path, file_state* state)
{
    struct _stat64 info = {};
    if (_wstat64(windows_wide(path).c_str(), &info) != 0 || (info.st_mode & _S_IFREG) == 0) {
        return false;
    }
    *state = file_state{};
    state->mode = static_cast<unsigned>(info.st_mode) & 0777U;
    return true;
}
