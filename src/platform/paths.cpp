/*
 * Splits paths purely as text and builds the names a save uses beside its target. The folder and
 * base-name helpers both cut at the last separator, and the temporary name joins that folder, a
 * hash of the base name and a random number. Both full-name builders leave an empty string when
 * the result would not fit.
 */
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
    // A path that ends in a separator gives an empty name.
    return separator == nullptr ? path : separator + 1;
}

// FNV-1a over the name's last part: the same name always gives the same hash.
static std::uint64_t name_hash(const char* path)
{
    std::uint64_t hash = 14695981039346656037ULL;
    for (const char* p = path_base_name(path); *p != '\0'; ++p) {
        // The cast keeps bytes above 127 from being sign-extended, so the hash is the same whether
        // char is signed or not.
        hash = (hash ^ static_cast<unsigned char>(*p)) * 1099511628211ULL;
    }
    return hash;
}

void file_temporary_prefix(const char* path, char* out)
{
    std::snprintf(out, 32, ".rb-%016llx.", static_cast<unsigned long long>(name_hash(path)));
}

void file_temporary_name(const char* path, const char* suffix, std::uint32_t random, char* out)
{
    char folder[FILE_PATH_SIZE];
    path_folder_of(path, folder, sizeof folder);
    char prefix[32];
    file_temporary_prefix(path, prefix);
    // Eight padded hex digits, a dot and a three-letter suffix make the 12 characters that
    // remove_stale_temporaries expects after the prefix.
    int length = std::snprintf(out, FILE_PATH_SIZE, "%s%c%s%08x.%s", folder, PATH_SEPARATOR, prefix,
                               static_cast<unsigned>(random), suffix);
    if (length < 0 || length >= FILE_PATH_SIZE) {
        out[0] = '\0'; // no such file can be made, and every call on it fails
    }
}

void file_backup_name(const char* path, char* out)
{
    static constexpr std::size_t name_limit = 255;
    static constexpr std::size_t suffix = 4; // ".bak"
    std::size_t base = std::strlen(path_base_name(path));
    // Only the excess is cut, from the end: a 253-byte name loses 253 + 4 - 255 = 2 bytes, and 251
    // + 4 is exactly 255.
    std::size_t kept = std::strlen(path) - (base + suffix > name_limit ? base + suffix - name_limit : 0);
    int length = std::snprintf(out, FILE_PATH_SIZE, "%.*s.bak", static_cast<int>(kept), path);
    if (length < 0 || length >= FILE_PATH_SIZE) {
        out[0] = '\0';
    }
}
