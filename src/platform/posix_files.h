// What the POSIX file layer's opening and replacing share.  For the file
// layer only.
#pragma once

#include "platform/files.h"

// Finds the file a save replaces: a symbolic link's target, so the link
// stays a link, else `path` itself; writes it into `target`
// (FILE_PATH_SIZE bytes).  Returns false with errno set when the link
// cannot be resolved or the name is too long.
bool posix_resolve_target(const char* path, char* target);

// Opens a new file with no name in `folder` (O_TMPFILE), for writing and
// reading, with the permission bits `mode`: a file no other program sees
// until it is linked into the folder through /proc/self/fd.  Returns the
// descriptor, or -1 with errno set where the system or the folder's file
// system has no such files, or /proc is missing.
int posix_open_unnamed(const char* folder, unsigned mode);

// Copies the regular file `from` (never through a link) into the new file
// `to` (made exclusively, never through a link), byte for byte, with the
// permission bits `mode`, and syncs it: the backup of a file where the file
// system gives it no second name.  Returns false with errno set, and no
// `to` left behind, when any step fails.
bool posix_copy_file(const char* from, const char* to, unsigned mode);
