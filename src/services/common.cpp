/*
 * Opens, loads and releases the data file a command works on, and words what went wrong on
 * standard error. `load_command_file` works silently and leaves the cause of a failure in an
 * `open_outcome`; `open_command_file` calls it and does the telling. After a true return the
 * caller holds the pool and the stream until `close_command_file`. Results go out through
 * `write_output`, apart from the messages, so a piped result holds none of them.
 */
#include "services/common.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "datafile/file_words.h"
#include "text/convert.h"

const char* data_file_path(const std::string& given)
{
    // The pointer may lead into `given`, so that string must outlive it and stay unchanged;
    // passing a temporary would leave it dangling.
    return given.empty() ? DEFAULT_DISK_NAME : given.c_str();
}

void tell(const std::string& message)
{
    std::fprintf(stderr, "railblocks: %s\n", message.c_str());
}

void tell_all(const std::vector<std::string>& messages)
{
    for (const std::string& message : messages) {
        tell(message);
    }
}

int tell_save(const char* path, int saved, const save_outcome& outcome)
{
    tell_all(describe_save(path, saved, &outcome));
    return saved == 0 ? 2 : 0;
}

int write_output(const std::string& text, bool* reader_gone)
{
    // Cleared so that a value found after a failure comes from these calls and an old EPIPE is not
    // taken for a closed pipe. The count `fwrite` returns is not needed, as a failed write sets
    // the flag `ferror` reads.
    errno = 0;
    std::fwrite(text.data(), 1, text.size(), stdout);
    if (std::fflush(stdout) == 0 && std::ferror(stdout) == 0) {
        return 0;
    }
    // A reader that has read enough (head) is no failure of this program's.
    if (errno == EPIPE) {
        if (reader_gone != nullptr) {
            *reader_gone = true;
        }
        return 0;
    }
    tell(std::string("cannot write to standard output: ") + std::strerror(errno != 0 ? errno : EIO));
    return 2;
}

void warn_about_load(const char* path, const load_report* report)
{
    if (load_is_faithful(report)) {
        return;
    }
    tell("warning: " + shown(path) + " was not read in full: " + describe_unread(report) +
         "; 'railblocks check' tells more");
}

bool load_command_file(const char* path, command_use use, command_file* out, open_outcome* outcome,
                       line_observer observer, void* context, bool hash)
{
    *out = command_file{};
    *outcome = open_outcome{};
    out->path = path;
    if (std::strcmp(path, "-") == 0) {
        // Standard input is read as a data file is, but has no lock and is never written.
        out->from_input = true;
        out->file.loaded.complete = 1;
        out->file.state.read_only = true;
        out->file.stream = stdin;
    } else if (open_data_file_quietly(path, use == command_use::CREATES, &out->file, &outcome->failure,
                                      use == command_use::READS) == nullptr) {
        outcome->fault = open_fault::NOT_OPENED;
        return false;
    }
    out->list =
        load_blocks_observed(out->file.stream, &out->pool, &out->file.loaded, observer, context, true, hash);
    // The report is copied out because `describe_open` sees only the outcome, and the close gives
    // back the records already read.
    if (out->file.loaded.complete == 0) {
        outcome->fault = open_fault::READ_IN_PART;
        outcome->report = out->file.loaded;
        close_command_file(out);
        return false;
    }
    return true;
}

std::string describe_open(const char* path, const open_outcome* outcome)
{
    // Ask only after a failed load: a fault of NONE would be worded as a partial read.
    return outcome->fault == open_fault::NOT_OPENED ? describe_file_failure(path, &outcome->failure)
                                                    : describe_read_in_part(path, &outcome->report);
}

bool open_command_file(const char* path, command_use use, bool quiet, command_file* out,
                       line_observer observer, void* context)
{
    open_outcome outcome{};
    if (!load_command_file(path, use, out, &outcome, observer, context)) {
        tell(describe_open(path, &outcome));
        return false;
    }
    if (!quiet) {
        warn_about_load(path, &out->file.loaded);
    }
    return true;
}

void remove_made_file(const command_file* file)
{
    const file_state& state = file->file.state;
    file_identity now{};
    // The order matters: `now` is compared only once it has been filled. The path is looked up
    // afresh, so another file put there since has a different identity and stays.
    if (!state.created || !file_identity_of(file->path, &now) || now.device != state.identity.device ||
        now.inode != state.identity.inode || now.size != 0) {
        return;
    }
    std::remove(file->path);
}

void close_command_file(command_file* file)
{
    free_pool(&file->pool);
    file->list = nullptr;
    // Standard input belongs to the process and stays open. Clearing the pointer keeps a second
    // call from closing the stream twice.
    if (file->file.stream != nullptr && !file->from_input) {
        std::fclose(file->file.stream);
        file->file.stream = nullptr;
    }
}
