/*
 * Takes a command from a path to a loaded block list, and its messages and output back to the
 * user. An open that succeeds leaves the pool and the stream in one `command_file`, which the
 * close releases; an open that fails cleans up after itself. Results that matter to the shell come
 * back as exit status 0 or 2.
 */
#include "services/common.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "datafile/file_words.h"
#include "text/convert.h"

// The pointer may lead into `given`, so that string must stay alive and unchanged while the path
// is in use.
const char* data_file_path(const std::string& given)
{
    return given.empty() ? DEFAULT_DISK_NAME : given.c_str();
}

void tell(const std::string& message)
{
    std::fprintf(stderr, "railblocks: %s\n", message.c_str());
}

int tell_save(const char* path, int saved, const save_outcome& outcome)
{
    if (saved == 0) {
        // A refusal takes precedence; the failure is described only when there is none.
        tell(outcome.refusal != nullptr
                 ? shown(path) + " " + outcome.refusal + ", so it is left unchanged"
                 : shown(path) + " " + describe_failure(&outcome.failure) + "; it is left as it was");
        return 2;
    }
    if (outcome.backup_kept) {
        tell("the old contents of " + shown(path) + " are kept as " + shown(outcome.backup));
    }
    if (outcome.other_names > 0) {
        tell(shown(path) + " has other names (hard links), which keep its old contents");
    }
    return 0;
}

int write_output(const std::string& text)
{
    // Cleared first, so that the EPIPE test below cannot see a value left by some earlier call.
    errno = 0;
    std::fwrite(text.data(), 1, text.size(), stdout);
    if (std::fflush(stdout) == 0 && std::ferror(stdout) == 0) {
        return 0;
    }
    // A reader that has read enough (head) is no failure of this program's.
    if (errno == EPIPE) {
        return 0;
    }
    // The stream's error mark can stem from an earlier write while `errno` is still 0; EIO then
    // serves as the reason.
    tell(std::string("cannot write to standard output: ") + std::strerror(errno != 0 ? errno : EIO));
    return 2;
}

static void warn_about_load(const char* path, const load_report* report)
{
    tell("warning: " + shown(path) + " was not read in full: " + describe_unread(report) +
         "; 'railblocks check' tells more");
}

bool open_command_file(const char* path, command_use use, bool quiet, command_file* out,
                       line_observer observer, void* context)
{
    *out = command_file{};
    out->path = path;
    file_failure failure{};
    if (std::strcmp(path, "-") == 0) {
        // Standard input is read as a data file is, but has no lock and is never written.
        out->from_input = true;
        out->file.loaded.complete = 1;
        out->file.state.read_only = true;
        out->file.stream = stdin;
    } else if (open_data_file_quietly(path, use == command_use::CREATES, &out->file, &failure,
                                      use == command_use::READS) == nullptr) {
        tell(shown(path) + " " + describe_failure(&failure));
        return false;
    }
    out->list = load_blocks_observed(out->file.stream, &out->pool, &out->file.loaded, observer, context);
    const load_report* report = &out->file.loaded;
    if (report->complete == 0) {
        // An incomplete load without a read error is put down to memory.
        std::string reason = report->read_error != 0 ? std::strerror(report->read_error) : "out of memory";
        tell(shown(path) + " could not be read in full: " + reason);
        // Gives back the records read so far and the lock, so the caller has nothing to release.
        close_command_file(out);
        return false;
    }
    if (!quiet && !load_is_faithful(report)) {
        warn_about_load(path, report);
    }
    return true;
}

void remove_made_file(const command_file* file)
{
    const file_state& state = file->file.state;
    file_identity now{};
    // The path is looked up afresh: if another file now stands there, or the file has gained any
    // bytes, it is kept.
    if (!state.created || !file_identity_of(file->path, &now) || now.device != state.identity.device ||
        now.inode != state.identity.inode || now.size != 0) {
        return;
    }
    std::remove(file->path);
}

void close_command_file(command_file* file)
{
    free_pool(&file->pool);
    // The records went with the pool, so the list must not be followed any more.
    file->list = nullptr;
    // Standard input is left open. Clearing the stream keeps a second call from closing it twice.
    if (file->file.stream != nullptr && !file->from_input) {
        std::fclose(file->file.stream);
        file->file.stream = nullptr;
    }
}
