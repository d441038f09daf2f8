// The console on Windows: UTF-8 output and virtual-terminal processing while
// the program runs, the size from the console's buffer, and Ctrl-C and
// Ctrl-Break handled like the ending signals of other systems.
#include "platform/console.h"

#include <cstdio>
#include <io.h>
#include <windows.h>

namespace {

// What the console had before the program changed it; put back at the end.
struct console_modes {
    bool changed = false;
    UINT output_page = 0;
    DWORD output_mode = 0;
};

console_modes saved_modes;

} // namespace

static HANDLE output_handle()
{
    return GetStdHandle(STD_OUTPUT_HANDLE);
}

bool console_is_terminal()
{
    DWORD mode = 0;
    return _isatty(_fileno(stdout)) != 0 && GetConsoleMode(output_handle(), &mode) != 0;
}

bool console_size(int* rows, int* columns)
{
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (GetConsoleScreenBufferInfo(output_handle(), &info) == 0) {
        return false;
    }
    *rows = info.srWindow.Bottom - info.srWindow.Top + 1;
    *columns = info.srWindow.Right - info.srWindow.Left + 1;
    return *rows > 0 && *columns > 0;
}

void console_write(const char* bytes, std::size_t length)
{
    while (length > 0) {
        DWORD written = 0;
        DWORD piece = length > 65536 ? 65536 : static_cast<DWORD>(length);
        if (WriteFile(output_handle(), bytes, piece, &written, nullptr) == 0 || written == 0) {
            return;
        }
        bytes += written;
        length -= written;
    }
}

bool console_takes_utf8()
{
    HANDLE output = output_handle();
    saved_modes.output_page = GetConsoleOutputCP();
    if (GetConsoleMode(output, &saved_modes.output_mode) == 0) {
        return false;
    }
    saved_modes.changed = true;
    SetConsoleMode(output,
                   saved_modes.output_mode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
    return SetConsoleOutputCP(CP_UTF8) != 0;
}

void console_suspend()
{
    // A Windows console has no job control: Ctrl-Z stops nothing there.
}

void console_finish()
{
    if (!saved_modes.changed) {
        return;
    }
    SetConsoleMode(output_handle(), saved_modes.output_mode);
    SetConsoleOutputCP(saved_modes.output_page);
}

// The terminal's own restore, given once at start-up.
static void (*volatile restore_terminal)() = nullptr;

void console_on_events(void (*restore)(), void (*)())
{
    restore_terminal = restore;
}

// Runs on a thread of its own when Ctrl-C or Ctrl-Break is pressed or the
// console closes: the terminal is restored, then the program ends as it
// would have.
static BOOL WINAPI on_console_event(DWORD)
{
    if (restore_terminal != nullptr) {
        restore_terminal();
    }
    console_finish();
    return FALSE;
}

void console_watch()
{
    SetConsoleCtrlHandler(on_console_event, TRUE);
}

void console_catch_endings(bool catching)
{
    (void)catching; // Ctrl-C and a closed console end the program as console_watch has it
}

int console_caught_ending()
{
    return 0;
}

bool console_input_gone()
{
    return false;
}

void console_end_by(int signal_number)
{
    (void)signal_number;
}

int console_read_char()
{
    return std::getchar(); // the console's events never interrupt a read here
}
