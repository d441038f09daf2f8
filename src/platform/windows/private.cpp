// The user's own files on Windows: the state folder under the user's local
// application data, private files read without following links, the names
// in a folder.
#include "platform/files.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <windows.h>

#include "platform/paths.h"
#include "platform/windows/wide_names.h"

// Finds and, if need be, makes the state folder. `out` is filled before the folder is made, so
// that after a later failure the caller can still name it, as recovery_failure_text does; it stays
// empty only when LOCALAPPDATA is unset or empty.
bool file_state_folder(char* out, file_failure* failure)
{
    out[0] = '\0';
    const wchar_t* local = _wgetenv(L"LOCALAPPDATA");
    if (local == nullptr || local[0] == L'\0') {
        file_fail(failure, "cannot be made", "no folder for the user's own data is known (set LOCALAPPDATA)");
        return false;
    }
    std::wstring folder = std::wstring(local) + L"\\railblocks";
    path_copy(out, windows_narrow(folder).c_str(), FILE_PATH_SIZE);
    // Only the last level is made, so the folder in LOCALAPPDATA must exist already.
    if (CreateDirectoryW(folder.c_str(), nullptr) == 0 && GetLastError() != ERROR_ALREADY_EXISTS) {
        file_fail(failure, "cannot be made", std::strerror(EACCES));
        return false;
    }
    // ERROR_ALREADY_EXISTS is also what a file or a link of that name gives, so what stands there
    // is checked before it is used.
    DWORD attributes = GetFileAttributesW(folder.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
        (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        file_fail(failure, "cannot be used", "it is not a folder");
        return false;
    }
    return true;
}

bool file_real_path(const char* path, char* out)
{
    wchar_t full[MAX_PATH * 4];
    // This works on the text alone: it makes the path absolute and resolves "." and "..", but
    // neither follows links nor asks whether the file exists.
    DWORD length = GetFullPathNameW(windows_wide(path).c_str(), MAX_PATH * 4, full, nullptr);
    // When the buffer is too small the result is the size needed, not the length written, so a
    // value of 1040 or more means `full` holds no usable path.
    if (length == 0 || length >= MAX_PATH * 4) {
        return false;
    }
    path_copy(out, windows_narrow(full).c_str(), FILE_PATH_SIZE);
    return true;
}

void file_private_state(file_state* state)
{
    *state = file_state{};
    // file_begin_replace does not use the mode on Windows, where the folder's permissions apply.
    state->mode = 0600;
}

std::FILE* file_open_private(const char* path, std::int64_t largest, file_failure* failure)
{
    std::wstring wide = windows_wide(path);
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &data) == 0) {
        file_fail(failure, "cannot be read", std::strerror(ENOENT));
        return nullptr;
    }
    if ((data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) {
        file_fail(failure, "cannot be read", "it is not a regular file");
        return nullptr;
    }
    // The size comes in two 32-bit halves; the high one is widened before the shift, or its bits
    // would be lost. High 1 and low 5 give 4294967301.
    std::int64_t size = (static_cast<std::int64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    if (size > largest) {
        file_fail(failure, "cannot be read", "it is larger than any data file it could stand for");
        return nullptr;
    }
    std::FILE* stream = _wfopen(wide.c_str(), L"rb");
    if (stream == nullptr) {
        file_fail(failure, "cannot be read", std::strerror(errno));
    }
    return stream;
}

std::vector<std::string> file_names_starting(const char* folder, const char* prefix)
{
    std::vector<std::string> names;
    std::wstring pattern = windows_wide(folder) + L"\\" + windows_wide(prefix) + L"*";
    WIN32_FIND_DATAW found{};
    HANDLE search = FindFirstFileW(pattern.c_str(), &found);
    // No match and a folder that cannot be searched both give an empty list.
    if (search == INVALID_HANDLE_VALUE) {
        return names;
    }
    // FindFirstFileW has already filled in the first match, so it is stored before the next is
    // asked for. The names come without their folder.
    do {
        names.push_back(windows_narrow(found.cFileName));
    } while (FindNextFileW(search, &found) != 0);
    FindClose(search);
    // The system promises no order, so sorting makes the result the same on each file system.
    std::sort(names.begin(), names.end());
    return names;
}
