#include "platform/console.h"
#include "platform/posix_signals.h"

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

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

bool console_takes_sequences()
{
    return true; // a terminal the program draws on takes them; one that cannot draw is refused before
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

static void on_signal(int signal_number, void (*handler)(int), bool restart = true)
{
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = restart ? SA_RESTART : 0;
    sigaction(signal_number, &action, nullptr);
}

// What the terminal asked for and the program has still to do, outside the
// signal handler: a bit an event.
static constexpr std::sig_atomic_t event_redraw = 1;
static constexpr std::sig_atomic_t event_stop = 2;
static volatile std::sig_atomic_t pending_events = 0;

// The terminal's own restore and redraw, given once at start-up.
static void (*volatile restore_terminal)() = nullptr;
static void (*redraw_terminal)() = nullptr;

void console_on_events(void (*restore)(), void (*redraw)())
{
    restore_terminal = restore;
    redraw_terminal = redraw;
}

static void restore_now()
{
    if (restore_terminal != nullptr) {
        restore_terminal();
    }
}

static void restore_on_signal(int signal_number)
{
    // Only async-signal-safe calls here: write the reset and die of the signal.
    restore_now();
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
}

// Ctrl-Z and a resize only note what is to be done: the reader of the
// keyboard, whose read they interrupt, does it, so that nothing is drawn
// in the middle of what the program is writing.
static void stop_on_signal(int)
{
    pending_events = pending_events | event_stop;
}

static void resize_on_signal(int)
{
    pending_events = pending_events | event_redraw;
}

// Stops for real, the terminal given back first, and asks for a redraw
// when the shell continues the program.
static void stop_now()
{
    restore_now();
    console_suspend(); // which puts this run's own handler back once continued
    pending_events = pending_events | event_redraw;
}

void console_suspend()
{
    struct sigaction stop = {};
    struct sigaction before = {};
    stop.sa_handler = SIG_DFL;
    sigemptyset(&stop.sa_mask);
    if (sigaction(SIGTSTP, nullptr, &before) != 0 || before.sa_handler == SIG_IGN) {
        return; // a shell without job control: nothing would continue the program
    }
    sigaction(SIGTSTP, &stop, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    std::raise(SIGTSTP);
    sigaction(SIGTSTP, &before, nullptr);
}

static void handle_events()
{
    while (pending_events != 0) {
        std::sig_atomic_t events = pending_events;
        pending_events = 0;
        if ((events & event_stop) != 0) {
            stop_now();
        }
        if ((events & event_redraw) != 0 || (events & event_stop) != 0) {
            if (redraw_terminal != nullptr) {
                redraw_terminal();
            }
        }
    }
}

int console_read_char()
{
    for (;;) {
        int c = std::getchar();
        bool interrupted = c == EOF && std::ferror(stdin) != 0 && errno == EINTR;
        if (!interrupted || console_caught_ending() != 0) {
            handle_events();
            return c;
        }
        std::clearerr(stdin);
        handle_events();
    }
}

void console_watch()
{
    for (int signal_number : posix_ending_signals) {
        on_signal(signal_number, restore_on_signal);
    }
    // No restart: the read of the keyboard ends, and its reader does what is asked.
    on_signal(SIGTSTP, stop_on_signal, false);
    on_signal(SIGWINCH, resize_on_signal, false);
}

// The one signal a run notes, for the program to act on once its read of
// the keyboard is interrupted: what the terminal's line discipline kept.
static volatile std::sig_atomic_t caught_ending = 0;

static void note_on_signal(int signal_number)
{
    int saved_errno = errno;
    restore_now();
    caught_ending = signal_number;
    errno = saved_errno;
}

void console_catch_endings(bool catching)
{
    for (int signal_number : posix_ending_signals) {
        if (!catching) {
            on_signal(signal_number, restore_on_signal);
            continue;
        }
        struct sigaction before = {};
        if (sigaction(signal_number, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) {
            continue; // started as nohup starts it: the signal means nothing to this run
        }
        struct sigaction action = {};
        action.sa_handler = note_on_signal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = 0; // no restart: the read of the keyboard ends
        sigaction(signal_number, &action, nullptr);
    }
}

bool console_input_gone()
{
    if (isatty(STDIN_FILENO) == 0 && errno != EIO) {
        return false; // a file or a pipe that ends is the end of a script, not a lost terminal
    }
    pollfd watch{STDIN_FILENO, POLLIN, 0};
    if (poll(&watch, 1, 0) < 0) {
        return errno != EINTR && errno != EAGAIN;
    }
    return (watch.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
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
