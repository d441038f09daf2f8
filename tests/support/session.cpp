/*
 * Runs a program as a child process in a folder laid out beforehand, and gathers what it wrote,
 * how it ended and which files it left. run_session calls run_session_once, which lays the folder
 * and forks; start_child then turns the child into the program. In the parent, one poll loop feeds
 * standard input and drains both outputs until they close or the time runs out. The files are read
 * only after the child has been waited for, and before a temporary folder is removed.
 */
#include "support/session.h"

#include <cstdio>

#include "support/folder.h"
#include "support/memory_file.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// Runs in the forked child and never returns. It leaves by _exit rather than exit, so the test
// process's exit handlers and copied stdio buffers are not run or flushed a second time. Status
// 126 means the folder could not be entered, 127 that execv failed.
[[noreturn]] static void start_child(const std::string& folder, const session_options& options, int in_fd,
                                     int out_fd, int err_fd)
{
    dup2(in_fd, STDIN_FILENO);
    dup2(err_fd, STDERR_FILENO);
    // Both descriptors go, so the program holds no way to the output pipe and the parent reads end
    // of file from it.
    if (options.stdout_closed) {
        close(STDOUT_FILENO);
        close(out_fd);
    } else {
        dup2(out_fd, STDOUT_FILENO);
    }
    if (chdir(folder.c_str()) != 0) {
        _exit(126);
    }
    // Unsaved work stays inside the session's folder, never in the tester's home.
    setenv("XDG_STATE_HOME", (folder + "/.state").c_str(), 1);
    // These come after XDG_STATE_HOME so that a run can override it; state_files is still read
    // from the folder's .state.
    for (const auto& [name, value] : options.environment) {
        setenv(name.c_str(), value.c_str(), 1);
    }
    if (options.file_size_limit >= 0) {
        rlimit limit{static_cast<rlim_t>(options.file_size_limit),
                     static_cast<rlim_t>(options.file_size_limit)};
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    std::vector<char*> argv;
    std::string launcher = session_launcher();
    std::string program = session_program();
    if (!launcher.empty()) {
        argv.push_back(launcher.data());
    }
    argv.push_back(program.data());
    // argv points into these strings, so they must live until execv. The copy is there because
    // options is const and argv needs writable pointers.
    std::vector<std::string> arguments = options.arguments;
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
}

// The -1 left behind makes a second call harmless and tells the poll loop that this stream has
// ended.
static void close_fd(int* fd)
{
    if (*fd >= 0) {
        close(*fd);
        *fd = -1;
    }
}

std::string session_program()
{
    const char* program = std::getenv("RAILBLOCKS_TEST_PROGRAM");
    return program != nullptr && program[0] != '\0' ? program : RAILBLOCKS_BINARY;
}

std::string session_launcher()
{
    const char* launcher = std::getenv("RAILBLOCKS_TEST_LAUNCHER");
    return launcher != nullptr ? launcher : "";
}

std::string make_session_folder()
{
    std::string name = temporary_root() + "/railblocks-session-XXXXXX";
    // mkdtemp writes the chosen letters over the X's in place, so `name` itself becomes the
    // folder's path.
    if (mkdtemp(name.data()) == nullptr) {
        ADD_FAILURE() << "cannot create a session folder";
        return "";
    }
    return name;
}

std::string session_state_folder(const std::string& folder)
{
    return folder + "/.state/railblocks";
}

std::map<std::string, std::string> files_in(const std::string& folder)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        // is_regular_file follows links, hence the second test. Named pipes are passed over too,
        // as opening one to read could block.
        if (entry.is_regular_file() && !entry.is_symlink()) {
            files[entry.path().filename().string()] = read_whole_file(entry.path());
        }
    }
    return files;
}

static session_result run_session_once(const std::string& input_text, const session_options& options)
{
    session_result result;
    std::string input = input_text;
    std::string made = options.folder.empty() ? make_session_folder() : options.folder;
    if (made.empty()) {
        return result;
    }
    const char* folder = made.c_str();
    for (const auto& [name, contents] : options.files) {
        std::ofstream(std::filesystem::path(folder) / name, std::ios::binary) << contents;
    }
    // Modes follow the files: permissions throws for a missing name, and a file already made
    // read-only could not be written.
    for (const auto& [name, mode] : options.modes) {
        std::filesystem::permissions(std::filesystem::path(folder) / name,
                                     static_cast<std::filesystem::perms>(mode));
    }
    for (const std::string& name : options.fifos) {
        mkfifo((std::filesystem::path(folder) / name).c_str(), 0600);
    }
    for (const std::string& name : options.folders) {
        std::filesystem::create_directories(std::filesystem::path(folder) / name);
    }
    for (const auto& [name, target] : options.links) {
        std::filesystem::create_symlink(target, std::filesystem::path(folder) / name);
    }
    int in_pipe[2];
    int out_pipe[2];
    int err_pipe[2];
    if (pipe(in_pipe) != 0 || pipe(out_pipe) != 0 || pipe(err_pipe) != 0) {
        ADD_FAILURE() << "cannot create pipes";
        return result;
    }
    auto started = std::chrono::steady_clock::now();
    pid_t child = fork();
    if (child == 0) {
        // If the child kept its copy of this write end, its standard input would never reach end
        // of file.
        close(in_pipe[1]);
        close(out_pipe[0]);
        close(err_pipe[0]);
        start_child(folder, options, in_pipe[0], out_pipe[1], err_pipe[1]);
    }
    // Likewise the parent must drop its write ends, or its reads would not see the outputs end
    // when the program exits.
    close(in_pipe[0]);
    close(out_pipe[1]);
    close(err_pipe[1]);
    // Writing to a program that has already exited then fails with an error instead of ending the
    // test process.
    std::signal(SIGPIPE, SIG_IGN);
    int to_child = in_pipe[1];
    int from_out = out_pipe[0];
    int from_err = err_pipe[0];
    std::size_t written = 0;
    bool waiting = !options.wait_for.empty();
    if (input.empty() && !waiting) {
        close_fd(&to_child);
    }
    auto deadline = started + std::chrono::seconds(options.timeout_seconds);
    bool killed = false;
    while (from_out >= 0 || from_err >= 0) {
        pollfd fds[3];
        int count = 0;
        // Standard input is polled only while there is something to write. An idle pipe kept open
        // for `wait_for` would always be ready, and the loop would spin.
        if (to_child >= 0 && written < input.size()) {
            fds[count++] = {to_child, POLLOUT, 0};
        }
        if (from_out >= 0) {
            fds[count++] = {from_out, POLLIN, 0};
        }
        if (from_err >= 0) {
            fds[count++] = {from_err, POLLIN, 0};
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                          std::chrono::steady_clock::now());
        // This also keeps a negative timeout from poll, which would wait without end.
        if (left.count() <= 0) {
            kill(child, SIGKILL);
            killed = true;
            break;
        }
        // After an interrupted poll the revents are still the zeros set above, so the loop below
        // does nothing and the next round polls again.
        if (poll(fds, static_cast<nfds_t>(count), static_cast<int>(left.count())) < 0 && errno != EINTR) {
            break;
        }
        for (int i = 0; i < count; ++i) {
            if (fds[i].revents == 0) {
                continue;
            }
            if (fds[i].fd == to_child) {
                ssize_t n = write(to_child, input.data() + written, input.size() - written);
                if (n > 0) {
                    written += static_cast<std::size_t>(n);
                }
                if (n < 0 || (written == input.size() && !waiting)) {
                    close_fd(&to_child);
                }
                continue;
            }
            char chunk[4096];
            ssize_t n = read(fds[i].fd, chunk, sizeof chunk);
            std::string& sink = fds[i].fd == from_out ? result.output : result.errors;
            if (n > 0) {
                sink.append(chunk, static_cast<std::size_t>(n));
            } else {
                close_fd(fds[i].fd == from_out ? &from_out : &from_err);
            }
        }
        // The search covers the whole output so far, so a text split between two reads is still
        // found.
        if (waiting && result.output.find(options.wait_for) != std::string::npos) {
            waiting = false;
            if (options.then) {
                options.then(child, to_child);
            }
            input += options.input_after;
            // With no `input_after` and the first input written, no further write would come to
            // close the pipe, so it is closed here. Otherwise the write branch closes it.
            if (to_child >= 0 && written == input.size()) {
                close_fd(&to_child);
            }
        }
    }
    close_fd(&to_child);
    close_fd(&from_out);
    close_fd(&from_err);
    int status = 0;
    waitpid(child, &status, 0);
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // An exit with 3 gives 3; an end by signal 11 gives 139.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (killed) {
        ADD_FAILURE() << "the session did not end within " << options.timeout_seconds << " s";
    }
    result.files = files_in(folder);
    // A run that saved no state leaves no such folder, and directory_iterator throws on a missing
    // one.
    if (std::filesystem::is_directory(session_state_folder(folder))) {
        result.state_files = files_in(session_state_folder(folder));
    }
    if (options.folder.empty()) {
        std::filesystem::remove_all(folder);
    }
    return result;
}

// Wine now and then ends without starting the program at all: status 1
// and not a byte on either stream, which railblocks never ends with.  Such
// a run is the launcher's, not the program's, and is made again.
static bool launcher_did_not_start(const session_result& result)
{
    return !session_launcher().empty() && result.status == 1 && result.output.empty() &&
           result.errors.empty();
}

session_result run_session(const std::string& input_text, const session_options& options)
{
    session_result result = run_session_once(input_text, options);
    // At most three runs in all; the last result is returned even if it looks the same.
    for (int again = 0; again < 2 && launcher_did_not_start(result); ++again) {
        result = run_session_once(input_text, options);
    }
    return result;
}

std::string shell_output(const std::string& command)
{
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return "";
    }
    std::string output;
    char buffer[4096];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        output.append(buffer, got);
    }
    pclose(pipe);
    return output;
}

std::string shell_quoted(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text) {
        // A quote cannot stand inside single quotes, so it closes them, adds an escaped one and
        // reopens: it's becomes 'it'\''s'.
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}
