// The console on Windows: UTF-8 output and virtual-terminal processing while
// the program runs (or, where the console takes no such sequences, the
// program's sequences carried out through the console's calls), the size
// from the console's buffer, and Ctrl-C and Ctrl-Break handled like the
// ending signals of other systems.
#include "platform/console.h"

#include <cstdio>
#include <io.h>
#include <windows.h>

#include "platform/windows/console_sequences.h"

namespace {

// What the console had before the program changed it, put back at the end,
// and what it was found to take.
struct console_modes {
    bool prepared = false; // the console was looked at, once
    bool changed = false;
    UINT output_page = 0;
    DWORD output_mode = 0;
    bool utf8 = false;
    bool sequences = true;        // it carries out escape sequences itself
    console_sequences plain = {}; // else what those written so far have set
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
    if (!saved_modes.sequences) {
        sequences_write(&saved_modes.plain, output_handle(), bytes, length);
        return;
    }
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

// Whether the console carried out a sequence written to it: one that moves
// the cursor a cell to the right, which a console that takes no sequences
// writes as text instead (blanked again here).  A console may say it takes
// them and not (Wine's), so only what it does tells.
static bool carries_out_sequences(HANDLE output)
{
    CONSOLE_SCREEN_BUFFER_INFO before{};
    CONSOLE_SCREEN_BUFFER_INFO after{};
    std::fflush(stdout);
    if (GetConsoleScreenBufferInfo(output, &before) == 0) {
        return true;
    }
    static const char probe[] = "\x1b[1C";
    DWORD written = 0;
    WriteFile(output, probe, sizeof probe - 1, &written, nullptr);
    if (GetConsoleScreenBufferInfo(output, &after) == 0) {
        return true;
    }
    bool taken = after.dwCursorPosition.Y == before.dwCursorPosition.Y &&
                 after.dwCursorPosition.X - before.dwCursorPosition.X <= 1;
    if (!taken) {
        DWORD done = 0;
        FillConsoleOutputCharacterA(output, ' ', sizeof probe - 1, before.dwCursorPosition, &done);
    }
    SetConsoleCursorPosition(output, before.dwCursorPosition);
    return taken;
}

// Sets the console up for the program, the first time only: UTF-8, and
// virtual-terminal processing where the console carries it out.
static void prepare_console()
{
    if (saved_modes.prepared) {
        return;
    }
    saved_modes.prepared = true;
    HANDLE output = output_handle();
    saved_modes.output_page = GetConsoleOutputCP();
    if (GetConsoleMode(output, &saved_modes.output_mode) == 0) {
        return;
    }
    saved_modes.changed = true;
    SetConsoleMode(output,
                   saved_modes.output_mode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
    saved_modes.utf8 = SetConsoleOutputCP(CP_UTF8) != 0;
    saved_modes.sequences = carries_out_sequences(output) || !sequences_start(&saved_modes.plain, output);
}

bool console_takes_utf8()
{
    prepare_console();
    return saved_modes.utf8;
}

bool console_takes_sequences()
{
    prepare_console();
    return saved_modes.sequences;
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
    if (!saved_modes.sequences) {
        SetConsoleTextAttribute(output_handle(), saved_modes.plain.normal);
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
