#include "platform/paths.h"

#include "platform/files.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

const char* path_last_separator(const char* path)
{
    const char* slash = std::strrchr(path, '/');
#if defined(_WIN32)
    const char* backslash = std::strrchr(path, '\\');
    return slash > backslash ? slash : backslash;
#else
    return slash;
#endif
}

void path_copy(char* dest, const char* text, std::size_t size)
{
    std::snprintf(dest, size, "%s", text);
}

void path_folder_of(const char* path, char* folder, std::size_t size)
{
    const char* separator = path_last_separator(path);
    if (separator == nullptr) {
        path_copy(folder, ".", size);
        return;
    }
    // A name in the root keeps the root as its folder.
    std::size_t length = separator == path ? 1 : static_cast<std::size_t>(separator - path);
    std::snprintf(folder, size, "%.*s", static_cast<int>(length), path);
}

const char* path_base_name(const char* path)
{
    const char* separator = path_last_separator(path);
    return separator == nullptr ? path : separator + 1;
}

void file_temporary_name(const char* path, const char* suffix, char* out)
{
    std::uint32_t hash = 2166136261U;
    for (const char* p = path_base_name(path); *p != '\0'; ++p) {
        hash = (hash ^ static_cast<unsigned char>(*p)) * 16777619U;
    }
    char folder[FILE_PATH_SIZE];
    path_folder_of(path, folder, sizeof folder);
    int length = std::snprintf(out, FILE_PATH_SIZE, "%s%c.rb-%08x.%s", folder, PATH_SEPARATOR,
                               static_cast<unsigned>(hash), suffix);
    if (length < 0 || length >= FILE_PATH_SIZE) {
        out[0] = '\0'; // no such file can be made, and every call on it fails
    }
}
