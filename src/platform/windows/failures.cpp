// The words for the system's errors, and a file's identity from its handle.
#include "platform/windows/windows_files.h"

#include <cerrno>
#include <cstring>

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

void windows_fail(file_failure* failure, const char* action, DWORD error, const char* folder)
{
    char text[sizeof failure->reason];
    file_fail(failure, action, reason_of(error, text, sizeof text), folder);
}

bool windows_identity_of_handle(HANDLE handle, file_identity* identity, unsigned* links)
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
