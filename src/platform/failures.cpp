/*
 * Fills the caller's failure record; copying the reason lets callers pass strerror's reusable
 * buffer.
 */
#include "platform/files.h"

#include "platform/paths.h"

void file_fail(file_failure* failure, const char* action, const char* reason, const char* folder)
{
    failure->action = action;
    path_copy(failure->reason, reason, sizeof failure->reason);
    failure->folder = folder;
}
