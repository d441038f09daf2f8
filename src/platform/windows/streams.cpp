/*
 * Points a missing standard stream at NUL, so that later reads and prints have somewhere to go.
 */
#include "platform/files.h"

#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <windows.h>

void file_guard_standard_streams()
{
    // Both failure values, -1 for a bad descriptor and -2 for one without a stream, are negative.
    if (_get_osfhandle(0) < 0) {
        (void)std::freopen("NUL", "r", stdin);
    }
    if (_get_osfhandle(1) < 0) {
        (void)std::freopen("NUL", "w", stdout);
    }
    if (_get_osfhandle(2) < 0) {
        (void)std::freopen("NUL", "w", stderr);
    }
}
