#include "platform/fault.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include "platform/paths.h"
#include "platform/posix_files.h"
#include "platform/process.h"

// What the handler does, given before any fault: a handler has nothing else to go by.
static void (*volatile fault_action)(int) = nullptr;
static bool watching = false;
static struct sigaction handlers_before[FAULT_SIGNAL_COUNT];
static termios terminal_before;
static bool terminal_kept = false;
static char terminal_reset[256];

// A stack for the handler, so that a fault of a stack grown too deep reaches it.
static char handler_stack[1 << 16];

static bool write_all(int fd, const char* bytes, std::size_t length)
{
    while (length > 0) {
        ssize_t written = write(fd, bytes, length);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        bytes += written;
        length -= static_cast<std::size_t>(written);
    }
    return true;
}

bool fault_file_make(const char* target, fault_file* file, file_failure* failure)
{
    file->fd = -1;
    std::snprintf(file->target, sizeof file->target, "%s", target);
    // The temporary name is chosen now: a handler has no way to draw one.
    file_temporary_name(target, "fault", process_random(), file->temporary);
    char folder[FILE_PATH_SIZE];
    path_folder_of(target, folder, sizeof folder);
    file->fd = posix_open_unnamed(folder, 0600);
    file->unnamed = file->fd >= 0;
    if (file->unnamed) {
        std::snprintf(file->link, sizeof file->link, "/proc/self/fd/%d", file->fd);
        return true;
    }
    for (int attempt = 0; attempt < 16 && file->temporary[0] != '\0'; ++attempt) {
        file->fd = open(file->temporary, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (file->fd >= 0 || errno != EEXIST) {
            break;
        }
        file_temporary_name(target, "fault", process_random(), file->temporary);
    }
    if (file->fd < 0) {
        file_fail(failure, "cannot be made", std::strerror(errno));
        return false;
    }
    return true;
}

void fault_file_drop(fault_file* file)
{
    if (file->fd < 0) {
        return;
    }
    close(file->fd);
    if (!file->unnamed) {
        unlink(file->temporary);
    }
    file->fd = -1;
}

bool fault_file_write(const fault_file* file, const char* bytes, std::size_t length)
{
    return file->fd >= 0 && write_all(file->fd, bytes, length);
}

bool fault_file_finish(fault_file* file)
{
    if (file->fd < 0 || fsync(file->fd) != 0) {
        return false;
    }
    bool named =
        !file->unnamed || linkat(AT_FDCWD, file->link, AT_FDCWD, file->temporary, AT_SYMLINK_FOLLOW) == 0;
    close(file->fd);
    file->fd = -1;
    return named && rename(file->temporary, file->target) == 0;
}

void fault_say(const char* text)
{
    (void)write_all(STDERR_FILENO, text, std::strlen(text));
}

static void on_fault(int signal_number)
{
    void (*action)(int) = fault_action;
    fault_action = nullptr; // once, whatever faults again
    // The terminal first, so that what the action says is seen.
    if (terminal_kept) {
        (void)write_all(STDOUT_FILENO, terminal_reset, std::strlen(terminal_reset));
        (void)tcsetattr(STDIN_FILENO, TCSANOW, &terminal_before);
    }
    if (action != nullptr) {
        action(signal_number);
    }
    // The handler before takes the fault: a fault of an instruction comes
    // again as this returns, and one sent is sent again.
    for (int i = 0; i < FAULT_SIGNAL_COUNT; ++i) {
        if (FAULT_SIGNALS[i].number == signal_number) {
            sigaction(signal_number, &handlers_before[i], nullptr);
        }
    }
    raise(signal_number);
}

void fault_watch(void (*on_fault_given)(int signal_number), const char* reset)
{
    if (on_fault_given == nullptr) {
        fault_action = nullptr;
        for (int i = 0; watching && i < FAULT_SIGNAL_COUNT; ++i) {
            sigaction(FAULT_SIGNALS[i].number, &handlers_before[i], nullptr);
        }
        watching = false;
        return;
    }
    if (watching) {
        fault_action = on_fault_given;
        return;
    }
    terminal_kept = tcgetattr(STDIN_FILENO, &terminal_before) == 0;
    std::snprintf(terminal_reset, sizeof terminal_reset, "%s", reset != nullptr ? reset : "");
    // A stack of the thread's own stays (a sanitizer gives one); else this one.
    stack_t stack{};
    if (sigaltstack(nullptr, &stack) == 0 && (stack.ss_flags & SS_DISABLE) != 0) {
        stack.ss_sp = handler_stack;
        stack.ss_size = sizeof handler_stack;
        stack.ss_flags = 0;
        (void)sigaltstack(&stack, nullptr);
    }
    fault_action = on_fault_given;
    watching = true;
    for (int i = 0; i < FAULT_SIGNAL_COUNT; ++i) {
        struct sigaction action = {};
        action.sa_handler = on_fault;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_ONSTACK;
        sigaction(FAULT_SIGNALS[i].number, &action, &handlers_before[i]);
    }
}
