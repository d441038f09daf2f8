#include "session/edit_log.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "datafile/file_words.h"
#include "platform/paths.h"
#include "session/edit_lines.h"
#include "text/convert.h"

// Removes the log this session made and never wrote, when its name still
// holds that very file, empty (a written log is the user's now).
static void remove_unwritten_log(edit_session* session)
{
    file_state made{};
    file_identity now{};
    if (!session->log_made || !file_state_of_stream(session->log, &made) ||
        file_entry_of(session->log_name.c_str(), &now) != ENTRY_REGULAR) {
        return;
    }
    if (now.device == made.identity.device && now.inode == made.identity.inode && now.size == 0) {
        (void)std::remove(session->log_name.c_str());
    }
}

// Whether the names `a` and `b` stand in the same folder, whatever way
// each names it.
static bool same_folder(const char* a, const char* b)
{
    char folder_a[FILE_PATH_SIZE];
    char folder_b[FILE_PATH_SIZE];
    char real_a[FILE_PATH_SIZE];
    char real_b[FILE_PATH_SIZE];
    path_folder_of(a, folder_a, sizeof folder_a);
    path_folder_of(b, folder_b, sizeof folder_b);
    return file_real_path(folder_a, real_a) && file_real_path(folder_b, real_b) &&
           std::strcmp(real_a, real_b) == 0;
}

// Why `name` cannot be the log of the data file the session holds: the
// name a save keeps its backup under, or one of its saves' temporaries.
static const char* log_place_refusal(const edit_session* session, const char* name)
{
    const file_state& state = session->file.file.state;
    const char* target = state.target[0] != '\0' ? state.target : session->path.c_str();
    if (!same_folder(name, target)) {
        return nullptr;
    }
    char backup[FILE_PATH_SIZE];
    file_backup_name(target, backup);
    if (std::strcmp(path_base_name(name), path_base_name(backup)) == 0) {
        return "it is where a save keeps the data file's backup";
    }
    char prefix[32];
    file_temporary_prefix(target, prefix);
    if (std::strncmp(path_base_name(name), prefix, std::strlen(prefix)) == 0) {
        return "it is a name the data file's saves use for their new files";
    }
    return nullptr;
}

bool session_open_log(edit_session* session, const char* name)
{
    const char* refusal = log_place_refusal(session, name);
    if (refusal != nullptr) {
        tell("the log " + shown(name) + " cannot be written: " + refusal);
        return false;
    }
    file_failure failure{};
    file_identity before{};
    bool new_log = file_entry_of(name, &before) == ENTRY_NONE;
    session->log = file_open_append(name, &session->file.file.state.identity, &failure);
    if (session->log == nullptr) {
        tell("the log " + shown(name) + " " + failure.action + ": " + failure.reason);
        return false;
    }
    session->log_name = name;
    session->log_made = new_log;
    return true;
}

// The command line of the edit `line` ("set --part left -- NAME ..."):
// `railblocks`, the command, the data file first (`-f FILE`, so that a
// line cut short can never name another file), then the rest; a line that
// holds a name beyond ASCII says that it is UTF-8, so that any locale reads
// it as written.
static std::string command_line_of(const std::string& line, const std::string& path)
{
    std::size_t verb_end = line.find(' ');
    std::string file = path[0] == '-' ? "./" + path : path; // never taken for an option
    std::string text = "railblocks " + line.substr(0, verb_end) + " -f " + shell_word(file) +
                       (verb_end == std::string::npos ? "" : line.substr(verb_end)) + "\n";
    bool beyond_ascii = std::any_of(text.begin(), text.end(), [](char c) { return (c & 0x80) != 0; });
    return beyond_ascii ? "LC_ALL=C.UTF-8 " + text : text;
}

void log_edit_lines(edit_session* session, const std::vector<std::string>& lines, const std::string& what)
{
    if (session->log == nullptr) {
        return;
    }
    std::string text = lines.empty() ? "# " + what + ": no command line makes it\n" : "";
    for (const std::string& line : lines) {
        text += command_line_of(line, session->path);
    }
    // A line cut short (a full disk) is taken off again: a log holds whole lines only.
    file_state before{};
    bool sized = file_state_of_stream(session->log, &before);
    if (std::fputs(text.c_str(), session->log) < 0 || std::fflush(session->log) != 0) {
        int error = errno;
        bool cut = sized && file_cut_back(session->log, before.identity.size);
        session->message = "the log " + shown(session->log_name.c_str()) +
                           " cannot be written: " + std::strerror(error) +
                           (cut ? "; it is kept to its last whole line" : "") + " and no longer written";
        std::fclose(session->log);
        session->log = nullptr;
    }
}

void close_log(edit_session* session)
{
    if (session->log == nullptr) {
        return;
    }
    remove_unwritten_log(session);
    std::fclose(session->log);
    session->log = nullptr;
}
