#include "platform/process.h"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#if defined(__linux__)
#include <sched.h>
#include <sys/mman.h>
#endif

#include "platform/files.h"
#include "platform/posix_signals.h"

void process_start()
{
    // Before anything is opened, so that no data file can become a console stream.
    file_guard_standard_streams();
    // A closed pipe or a lost terminal shows as a failed write, which ends the run cleanly.
    std::signal(SIGPIPE, SIG_IGN);
    // A save that reaches a file-size limit must fail with an error, not kill the program.
    std::signal(SIGXFSZ, SIG_IGN);
}

void process_prefer_large_pages(void* start, std::size_t bytes)
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    // Only whole large pages inside the range can be one.
    constexpr std::uintptr_t large = PROCESS_LARGE_PAGE_BYTES;
    auto address = reinterpret_cast<std::uintptr_t>(start);
    std::uintptr_t from = (address + large - 1) & ~(large - 1);
    std::uintptr_t to = (address + bytes) & ~(large - 1);
    if (to > from) {
        (void)madvise(static_cast<unsigned char*>(start) + (from - address), to - from, MADV_HUGEPAGE);
    }
#else
    (void)start;
    (void)bytes;
#endif
}

int process_processors()
{
#if defined(__linux__)
    // Only those the process is allowed on count: a run confined to one gets no helpers.
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
        int count = CPU_COUNT(&allowed);
        return count > 0 ? count : 1;
    }
#endif
    unsigned count = std::thread::hardware_concurrency();
    return count > 0 ? static_cast<int>(count) : 1;
}

std::uint32_t process_random()
{
    std::uint32_t value = 0;
    if (getentropy(&value, sizeof value) == 0) {
        return value;
    }
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<std::uint32_t>(now.tv_nsec) ^ (static_cast<std::uint32_t>(getpid()) << 16);
}

bool process_secret(unsigned char* bytes, std::size_t count)
{
    while (count > 0) {
        std::size_t piece = count < 256 ? count : 256; // as much as getentropy gives at once
        if (getentropy(bytes, piece) != 0) {
            return false;
        }
        bytes += piece;
        count -= piece;
    }
    return true;
}

bool process_open_url(const std::string& url)
{
    std::string opener = "xdg-open";
    char* argv[] = {opener.data(), const_cast<char*>(url.c_str()), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    int started = posix_spawnp(&child, argv[0], &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0) {
        errno = started;
        return false;
    }
    return true; // its end is not waited for: the browser may outlive this run
}

long process_open_files_limit()
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
        limit.rlim_cur > 1000000) {
        return 1000000;
    }
    return static_cast<long>(limit.rlim_cur);
}

bool process_on_path(const char* name)
{
    const char* path = std::getenv("PATH");
    std::string folders = path != nullptr ? path : "/usr/bin:/bin";
    for (std::size_t start = 0; start <= folders.size();) {
        std::size_t end = folders.find(':', start);
        end = end == std::string::npos ? folders.size() : end;
        std::string folder = folders.substr(start, end - start);
        std::string file = (folder.empty() ? "." : folder) + "/" + name;
        struct stat info = {};
        if (stat(file.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(file.c_str(), X_OK) == 0) {
            return true;
        }
        start = end + 1;
    }
    return false;
}

std::string process_find_browser()
{
    for (const char* name : {"chromium", "chromium-browser", "google-chrome"}) {
        if (process_on_path(name)) {
            return name;
        }
    }
    return "";
}

const char* process_browser_hint()
{
    return "Chromium, which is not installed (on Debian and Ubuntu: apt-get install chromium)";
}

extern char** environ;

// The signals a run waiting for a program listens for: the end of the
// program, and every ending signal this run does not ignore.
static sigset_t waited_signals()
{
    sigset_t waited;
    sigemptyset(&waited);
    sigaddset(&waited, SIGCHLD);
    for (int signal_number : posix_ending_signals) {
        struct sigaction now = {};
        if (sigaction(signal_number, nullptr, &now) == 0 && now.sa_handler != SIG_IGN) {
            sigaddset(&waited, signal_number);
        }
    }
    return waited;
}

// Waits for `child` to end; with `ending`, an ending signal that comes
// first asks the program to end (SIGTERM), and is said there, and another
// makes it end (SIGKILL).
static int wait_for(pid_t child, const sigset_t* waited, int* ending)
{
    int status = 0;
    for (;;) {
        pid_t ended = waitpid(child, &status, ending != nullptr ? WNOHANG : 0);
        if (ended == child) {
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        if (ended < 0 && errno != EINTR) {
            return -1;
        }
        if (ended != 0) {
            continue;
        }
        int caught = sigwaitinfo(waited, nullptr);
        if (caught <= 0 || caught == SIGCHLD) {
            continue;
        }
        kill(child, *ending == 0 ? SIGTERM : SIGKILL);
        *ending = *ending == 0 ? caught : *ending;
    }
}

int process_run(const std::vector<std::string>& arguments, const std::string& errors,
                const std::vector<std::string>& settings, int* ending, const std::string& output)
{
    std::vector<std::string> environment = process_environment_with(environ, settings);
    std::vector<char*> envp;
    envp.reserve(environment.size() + 1);
    for (std::string& setting : environment) {
        envp.push_back(setting.data());
    }
    envp.push_back(nullptr);
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (output.empty()) {
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    } else {
        posix_spawn_file_actions_addopen(&actions, 1, output.c_str(),
                                         O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
    }
    posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW,
                                     0600);
    // The program runs with the usual handling of SIGPIPE, which this one ignores.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGXFSZ);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    // The signals waited for are held from before the start, so that none is missed; the
    // program starts with this run's own mask.
    sigset_t waited = waited_signals();
    sigset_t previous;
    if (ending != nullptr) {
        *ending = 0;
        sigprocmask(SIG_BLOCK, &waited, &previous);
        posix_spawnattr_setsigmask(&attributes, &previous);
    }
    posix_spawnattr_setflags(
        &attributes,
        static_cast<short>(POSIX_SPAWN_SETSIGDEF | (ending != nullptr ? POSIX_SPAWN_SETSIGMASK : 0)));
    pid_t child = 0;
    int started = posix_spawnp(&child, argv[0], &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    int status = started != 0 ? -1 : wait_for(child, &waited, ending);
    if (ending != nullptr) {
        // A SIGCHLD still pending goes with the unblocking: the run leaves it to its default, ignored.
        sigprocmask(SIG_SETMASK, &previous, nullptr);
    }
    errno = started != 0 ? started : errno;
    return status;
}

void process_end_by(int signal)
{
    std::signal(signal, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    raise(signal);
}
