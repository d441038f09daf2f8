/*
 * Checks what stands at the name before any replacement is begun, then hands the caller the
 * replacement's stream to write. A successful `output_begin` is followed by `output_finish` or
 * `output_abandon` on the same `output_file`, which carries the replacement between them.
 */
#include "datafile/output_file.h"

#include <cerrno>
#include <cstring>

static void refuse(file_failure* failure, const char* reason)
{
    file_fail(failure, "cannot be written", reason);
}

std::FILE* output_begin(const char* path, const file_state* protect, output_file* out, file_failure* failure)
{
    *out = output_file{};
    if (path[0] == '\0') {
        refuse(failure, "no file name is given");
        return nullptr;
    }
    file_identity there{};
    file_entry entry = file_entry_of(path, &there);
    if (entry == ENTRY_UNSEEN) {
        refuse(failure, std::strerror(errno));
        return nullptr;
    }
    if (entry == ENTRY_OTHER) {
        refuse(failure, "it is not a regular file (a link, a folder or a device)");
        return nullptr;
    }
    // Device and inode are compared together, since inode numbers repeat across devices; a second
    // hard link to the data file is caught too.
    if (entry == ENTRY_REGULAR && protect != nullptr && there.device == protect->identity.device &&
        there.inode == protect->identity.inode) {
        refuse(failure, "it is the data file itself");
        return nullptr;
    }
    // The bits it has, or the data file's for a new one.
    file_state kept{};
    const file_state* model = nullptr;
    // When an existing file's state cannot be had, the data file's is used as for a new one;
    // without `protect`, `model` stays null.
    if (entry == ENTRY_REGULAR && file_kept_state_of(path, &kept)) {
        model = &kept;
    } else if (protect != nullptr) {
        file_output_state(protect, &kept);
        model = &kept;
    }
    if (!file_begin_replace(path, model, &out->replacement, failure, nullptr)) {
        // Only the action is replaced, so the failure reads like those of `refuse` and keeps its
        // own reason.
        failure->action = "cannot be written";
        return nullptr;
    }
    return out->replacement.stream;
}

bool output_finish(output_file* out, file_failure* failure)
{
    std::FILE* none = nullptr;
    // The null stands where a save passes its backup's name: no backup is kept here.
    if (!file_finish_replace(&out->replacement, nullptr, &none, failure)) {
        failure->action = "cannot be written";
        return false;
    }
    return true;
}

void output_abandon(output_file* out)
{
    file_abandon_replace(&out->replacement);
}
