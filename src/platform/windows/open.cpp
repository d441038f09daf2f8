// Opening the data file on Windows, and what a name stands for: the
// wide-character calls, given the names as typed.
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

// Judges the name itself: a link or other reparse point is ENTRY_OTHER, even when it leads to a
// regular file. `identity` is filled only for ENTRY_REGULAR; a plain file that can't be opened for
// its identity is ENTRY_OTHER too. ENTRY_NONE covers any failure to read the attributes, not just
// a missing name.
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

// Unlike file_entry_of, this follows a link, since CreateFileW opens what the link leads to; the
// identity is then the target's. Folders are refused.
bool file_identity_of(const char* path, file_identity* identity)
{
    std::wstring wide = windows_wide(path);
    DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return false;
    }
    // Asks for the attributes only and shares everything, so that a file others hold open can
    // still be identified and they are not hindered.
    HANDLE handle = CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return false;
    }
    bool known = windows_identity_of_handle(handle, identity);
    CloseHandle(handle);
    return known;
}

// Any failure of the query, not only a missing name, comes out as FILE_KIND_NONE.
file_kind file_kind_of(const char* path)
{
    struct _stat64 info = {};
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
    // The two halves make the offset 0x7FFFFFFFFFFFFFFE; Windows allows a lock past the end of a
    // file. Failing immediately matters, as the call would otherwise wait for the other run to
    // finish.
    OVERLAPPED where{};
    where.Offset = 0xFFFFFFFEU;
    where.OffsetHigh = 0x7FFFFFFFU;
    *locked = LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &where) != 0;
    // False only when another holder has the byte. Where locking fails for another reason the file
    // may still be opened, with `locked` false.
    return *locked || GetLastError() != ERROR_LOCK_VIOLATION;
}

// Gives up an opened file. The name is deleted only if this run created it, so a refusal never
// removes a file that was there before.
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

// Sets only the identity and the link count, and only on success; the other fields of `state` stay
// as they were.
bool file_state_of_stream(std::FILE* stream, file_state* state)
{
    // The handle still belongs to the stream, so it is not closed here.
    auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    file_identity identity{};
    unsigned links = 0;
    if (handle == INVALID_HANDLE_VALUE || !windows_identity_of_handle(handle, &identity, &links)) {
        return false;
    }
    state->identity = identity;
    state->links = links;
    return true;
}

// Opens first and checks afterwards, on the handle, so that the type, lock and identity are those
// of the file really opened. On success the stream owns the handle, and closing the stream also
// ends the lock.
std::FILE* file_open_data(const char* path, bool create, file_state* state, file_failure* failure,
                          bool reader)
{
    // A reader neither creates the file nor takes the lock, so it can open the data while another
    // run holds it.
    create = create && !reader;
    *state = file_state{};
    std::wstring wide = windows_wide(path);
    DWORD attributes = GetFileAttributesW(wide.c_str());
    // Checked ahead because CreateFileW would refuse a folder with a plain access error, which
    // says less.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        file_fail(failure, "cannot be read", std::strerror(EISDIR));
        return nullptr;
    }
    // Sharing is wide open, so other programs may read, write, rename or delete the file
    // meanwhile; a second run is kept out by the lock alone.
    const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    HANDLE handle = CreateFileW(wide.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    // Taken at once, before another call can overwrite it.
    DWORD opened = handle == INVALID_HANDLE_VALUE ? GetLastError() : ERROR_SUCCESS;
    if (opened == ERROR_FILE_NOT_FOUND || opened == ERROR_PATH_NOT_FOUND) {
        if (!create) {
            file_fail(failure, "cannot be read", std::strerror(ENOENT));
            return nullptr;
        }
        // CREATE_NEW fails if the file has appeared since the first try. So `created` is true only
        // for a file made here, which refuse relies on when it deletes.
        handle = CreateFileW(wide.c_str(), GENERIC_READ, share, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                             nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            windows_fail(failure, "cannot be created", GetLastError());
            return nullptr;
        }
        state->created = true;
    } else if (handle == INVALID_HANDLE_VALUE) {
        windows_fail(failure, "cannot be read", opened);
        return nullptr;
    }
    if (GetFileType(handle) != FILE_TYPE_DISK) {
        return refuse(handle, wide, state->created, failure, "cannot be read", "it is not a regular file");
    }
    if (!reader && !take_lock(handle, &state->locked)) {
        return refuse(handle, wide, state->created, failure, "cannot be opened",
                      "it is in use by another run of railblocks");
    }
    windows_identity_of_handle(handle, &state->identity, &state->links);
    // Asked again, since the first answer may be from before the file was created.
    attributes = GetFileAttributesW(wide.c_str());
    state->read_only = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
    // Binary mode keeps the bytes as they are, with no line-end translation and no stop at Ctrl-Z.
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
