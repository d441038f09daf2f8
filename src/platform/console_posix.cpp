#include "platform/console.h"

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstring>
#include <initializer_list>
#include <langinfo.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "platform/terminal.h"

bool console_is_terminal()
{
    return isatty(STDOUT_FILENO) != 0;
}

bool console_size(int* rows, int* columns)
{
    winsize size{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) {
        return false;
    }
    *rows = size.ws_row;
    *columns = size.ws_col;
    return true;
}

void console_write(const char* bytes, std::size_t length)
{
    while (length > 0) {
        ssize_t written = write(STDOUT_FILENO, bytes, length);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return;
        }
        bytes += written;
        length -= static_cast<std::size_t>(written);
    }
}

bool console_takes_utf8()
{
    if (std::setlocale(LC_CTYPE, "") == nullptr) {
        return false;
    }
    const char* codeset = nl_langinfo(CODESET);
    bool utf8 =
        codeset != nullptr && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
    std::setlocale(LC_CTYPE, "C"); // nothing else in the program may depend on the locale
    return utf8;
}

static void on_signal(int signal_number, void (*handler)(int))
{
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART; // a read of the keyboard goes on after a redraw
    sigaction(signal_number, &action, nullptr);
}

static void restore_on_signal(int signal_number)
{
    // Only async-signal-safe calls here: write the reset and die of the signal.
    video_restore_now();
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
}

static void stop_on_signal(int signal_number)
{
    int saved_errno = errno;
    video_restore_now();
    // Stop for real, then carry on here when the shell continues the program.
    std::signal(signal_number, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal_number);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    std::raise(signal_number);
    on_signal(signal_number, stop_on_signal);
    video_redraw_now();
    errno = saved_errno;
}

static void resize_on_signal(int)
{
    int saved_errno = errno;
    video_redraw_now();
    errno = saved_errno;
}

void console_watch()
{
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        on_signal(signal_number, restore_on_signal);
    }
    on_signal(SIGTSTP, stop_on_signal);
    on_signal(SIGWINCH, resize_on_signal);
}

// The one signal a run notes, for the program to act on once its read of
// the keyboard is interrupted: what the terminal's line discipline kept.
static volatile std::sig_atomic_t caught_ending = 0;

static void note_on_signal(int signal_number)
{
    int saved_errno = errno;
    video_restore_now();
    caught_ending = signal_number;
    errno = saved_errno;
}

void console_catch_endings(bool catching)
{
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
        if (!catching) {
            on_signal(signal_number, restore_on_signal);
            continue;
        }
        struct sigaction action {};
        action.sa_handler = note_on_signal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = 0; // no restart: the read of the keyboard ends
        sigaction(signal_number, &action, nullptr);
    }
}

int console_caught_ending()
{
    return caught_ending;
}

void console_end_by(int signal_number)
{
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
}

void console_finish() {}
