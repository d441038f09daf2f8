// What the Windows file layer's steps share: the words for a system error
// and a file's identity from its handle.  For the file layer only.
#pragma once

#include <windows.h>

#include "platform/files.h"

// Fills `failure` with `action`, the words for the system's `error` (the C
// library's for the usual ones, so that messages read as on other systems)
// and `folder`.  This function can't fail.
void windows_fail(file_failure* failure, const char* action, DWORD error, const char* folder = nullptr);

// The identity of the open file `handle`, and with `links` its number of
// names.  Returns false when the system cannot tell.
bool windows_identity_of_handle(HANDLE handle, file_identity* identity, unsigned* links = nullptr);
