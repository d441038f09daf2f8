#include "platform/process.h"

#include <exception>
#include <random>
#include <windows.h>

#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <thread>

#include "platform/files.h"

void process_start()
{
    file_guard_standard_streams();
    // The program's texts are written byte for byte: a line feed stays a
    // line feed, which the console shows as a new line.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    // Piped input is read byte for byte too; at the console, Ctrl-Z and
    // Enter still end the input.
    if (_isatty(_fileno(stdin)) == 0) {
        _setmode(_fileno(stdin), _O_BINARY);
    }
}

void process_prefer_large_pages(void* start, std::size_t bytes)
{
    // Large pages need a privilege an ordinary user lacks: the hint is not taken.
    (void)start;
    (void)bytes;
}

int process_processors()
{
    unsigned count = std::thread::hardware_concurrency();
    return count > 0 ? static_cast<int>(count) : 1;
}

std::uint32_t process_random()
{
    try {
        std::random_device source; // the system's random source here
        return static_cast<std::uint32_t>(source());
    } catch (const std::exception&) {
        // fall back to the clock and the process number
    }
    return static_cast<std::uint32_t>(GetTickCount()) ^
           (static_cast<std::uint32_t>(GetCurrentProcessId()) << 16);
}
