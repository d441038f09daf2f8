/*
 * Opens a disk file for appending as a stdio stream, turning away directories, reparse points,
 * devices and one file the caller names, and sets an open stream's file to a given size.
 */
#include "platform/files.h"

#include "platform/windows/wide_names.h"
#include "platform/windows/windows_files.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <io.h>
#include <windows.h>

std::FILE* file_open_append(const char* path, const file_identity* refused, file_failure* failure)
{
    std::wstring wide = windows_wide(path);
    DWORD attributes = GetFileAttributesW(wide.c_str());
    // INVALID_FILE_ATTRIBUTES has every bit set, so without the first test a file yet to be
    // created would pass for a directory.
    if (attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) {
        file_fail(failure, "cannot be written", "it is not a regular file");
        return nullptr;
    }
    HANDLE handle = CreateFileW(wide.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        windows_fail(failure, "cannot be written", GetLastError());
        return nullptr;
    }
    file_identity identity{};
    // Compares identities, not paths, so another name for the refused file is caught too.
    bool same = refused != nullptr && windows_identity_of_handle(handle, &identity) &&
                identity.device == refused->device && identity.inode == refused->inode;
    if (GetFileType(handle) != FILE_TYPE_DISK || same) {
        CloseHandle(handle);
        file_fail(failure, "cannot be written",
                  same ? "it is the data file itself" : "it is not a regular file");
        return nullptr;
    }
    int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_APPEND | _O_BINARY);
    std::FILE* stream = fd >= 0 ? _fdopen(fd, "ab") : nullptr;
    if (stream == nullptr) {
        // Once `_open_osfhandle` succeeds the descriptor owns the handle, and closing both would
        // close it twice.
        if (fd >= 0) {
            _close(fd);
        } else {
            CloseHandle(handle);
        }
        file_fail(failure, "cannot be written", std::strerror(errno));
    }
    return stream;
}

bool file_cut_back(std::FILE* stream, std::int64_t size)
{
    // Clears the stream's error flag even when the resize then fails.
    std::clearerr(stream);
    return _chsize_s(_fileno(stream), size) == 0;
}
