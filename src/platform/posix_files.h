// What the POSIX file layer's opening and replacing share.  For the file
// layer only.
#pragma once

#include "platform/files.h"

// Finds the file a save replaces: a symbolic link's target, so the link
// stays a link, else `path` itself; writes it into `target`
// (FILE_PATH_SIZE bytes).  Returns false with errno set when the link
// cannot be resolved or the name is too long.
bool posix_resolve_target(const char* path, char* target);
