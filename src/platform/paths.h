// File names as both file layers take them apart: the folder of a name,
// its last part, and a bounded copy.  Only text is handled here; nothing
// touches the disk.
#pragma once

#include <cstddef>

// The folder separator this system writes into names it makes.
#if defined(_WIN32)
inline constexpr char PATH_SEPARATOR = '\\';
#else
inline constexpr char PATH_SEPARATOR = '/';
#endif

// The last folder separator in `path` ('/', and on Windows '\\' too), or
// null when there is none.  This function can't fail.
const char* path_last_separator(const char* path);

// Copies `text` into `dest` (`size` bytes), cut to fit and terminated.
// This function can't fail.
void path_copy(char* dest, const char* text, std::size_t size);

// Writes the folder of `path` into `folder` (`size` bytes): "." when the
// name has no folder, the root itself for a name in the root.  This
// function can't fail.
void path_folder_of(const char* path, char* folder, std::size_t size);

// The last part of `path`, pointing into it.  This function can't fail.
const char* path_base_name(const char* path);
