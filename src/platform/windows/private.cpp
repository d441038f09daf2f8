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

static std::wstring wide_of(const char* text)
{
    for (UINT page : {static_cast<UINT>(CP_UTF8), static_cast<UINT>(CP_ACP)}) {
        DWORD flags = page == CP_UTF8 ? MB_ERR_INVALID_CHARS : 0;
        int length = MultiByteToWideChar(page, flags, text, -1, nullptr, 0);
        if (length > 0) {
            std::wstring wide(static_cast<std::size_t>(length), L'\0');
            MultiByteToWideChar(page, flags, text, -1, wide.data(), length);
            wide.resize(static_cast<std::size_t>(length - 1));
            return wide;
        }
    }
    return {};
}

static std::string narrow_of(const std::wstring& wide)
{
    int length = WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
    if (length <= 0) {
        return {};
    }
    std::string text(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, text.data(), length, nullptr, nullptr);
    text.resize(static_cast<std::size_t>(length - 1));
    return text;
}

static void fail(file_failure* failure, const char* action, const char* reason)
{
    failure->action = action;
    failure->reason = reason;
    failure->folder = nullptr;
}

bool file_state_folder(char* out, file_failure* failure)
{
    out[0] = '\0';
    const wchar_t* local = _wgetenv(L"LOCALAPPDATA");
    if (local == nullptr || local[0] == L'\0') {
        fail(failure, "cannot be made", "no folder for the user's own data is known (set LOCALAPPDATA)");
        return false;
    }
    std::wstring folder = std::wstring(local) + L"\\railblocks";
    path_copy(out, narrow_of(folder).c_str(), FILE_PATH_SIZE);
    if (CreateDirectoryW(folder.c_str(), nullptr) == 0 && GetLastError() != ERROR_ALREADY_EXISTS) {
        fail(failure, "cannot be made", std::strerror(EACCES));
        return false;
    }
    DWORD attributes = GetFileAttributesW(folder.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
        (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        fail(failure, "cannot be used", "it is not a folder");
        return false;
    }
    return true;
}

bool file_real_path(const char* path, char* out)
{
    wchar_t full[MAX_PATH * 4];
    DWORD length = GetFullPathNameW(wide_of(path).c_str(), MAX_PATH * 4, full, nullptr);
    if (length == 0 || length >= MAX_PATH * 4) {
        return false;
    }
    path_copy(out, narrow_of(full).c_str(), FILE_PATH_SIZE);
    return true;
}

void file_private_state(file_state* state)
{
    *state = file_state{};
    state->mode = 0600;
}

std::FILE* file_open_private(const char* path, std::int64_t largest, file_failure* failure)
{
    std::wstring wide = wide_of(path);
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &data) == 0) {
        fail(failure, "cannot be read", std::strerror(ENOENT));
        return nullptr;
    }
    if ((data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) {
        fail(failure, "cannot be read", "it is not a regular file");
        return nullptr;
    }
    std::int64_t size = (static_cast<std::int64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    if (size > largest) {
        fail(failure, "cannot be read", "it is larger than any data file it could stand for");
        return nullptr;
    }
    std::FILE* stream = _wfopen(wide.c_str(), L"rb");
    if (stream == nullptr) {
        fail(failure, "cannot be read", std::strerror(errno));
    }
    return stream;
}

std::vector<std::string> file_names_starting(const char* folder, const char* prefix)
{
    std::vector<std::string> names;
    std::wstring pattern = wide_of(folder) + L"\\" + wide_of(prefix) + L"*";
    WIN32_FIND_DATAW found{};
    HANDLE search = FindFirstFileW(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        return names;
    }
    do {
        names.push_back(narrow_of(found.cFileName));
    } while (FindNextFileW(search, &found) != 0);
    FindClose(search);
    std::sort(names.begin(), names.end());
    return names;
}
