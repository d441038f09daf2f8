// rand_s, the system's random source, is declared only on request.
#define _CRT_RAND_S
#include "platform/process.h"
#include <csignal>

#include <exception>
#include <random>
#include <windows.h>

#include <shellapi.h> // after windows.h, which it needs

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <string>
#include <thread>
#include <vector>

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

bool process_secret(unsigned char* bytes, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        unsigned int value = 0;
        if (rand_s(&value) != 0) { // the system's own generator (RtlGenRandom)
            return false;
        }
        bytes[i] = static_cast<unsigned char>(value);
    }
    return true;
}

bool process_open_url(const std::string& url)
{
    std::wstring wide(url.begin(), url.end()); // an address of ASCII alone
    HINSTANCE done = ShellExecuteW(nullptr, L"open", wide.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    return reinterpret_cast<INT_PTR>(done) > 32;
}

long process_open_files_limit()
{
    return 1000000; // sockets are bound by memory alone here
}

bool process_on_path(const char* name)
{
    char found[MAX_PATH];
    std::string file = std::string(name) + ".exe";
    return SearchPathA(nullptr, file.c_str(), nullptr, sizeof found, found, nullptr) > 0;
}

std::string process_find_browser()
{
    static const char* const folders[] = {"ProgramFiles", "ProgramFiles(x86)", "LocalAppData"};
    static const char* const programs[] = {"Microsoft\\Edge\\Application\\msedge.exe",
                                           "Google\\Chrome\\Application\\chrome.exe"};
    for (const char* program : programs) {
        for (const char* folder : folders) {
            const char* base = std::getenv(folder);
            if (base == nullptr || base[0] == '\0') {
                continue;
            }
            std::string file = std::string(base) + "\\" + program;
            DWORD kind = GetFileAttributesA(file.c_str());
            if (kind != INVALID_FILE_ATTRIBUTES && (kind & FILE_ATTRIBUTE_DIRECTORY) == 0) {
                return file;
            }
        }
    }
    for (const char* name : {"msedge", "chrome", "chromium"}) {
        if (process_on_path(name)) {
            return name;
        }
    }
    return "";
}

const char* process_browser_hint()
{
    return "Microsoft Edge or Google Chrome, neither of which was found (under %ProgramFiles%, "
           "%ProgramFiles(x86)% or %LocalAppData%, or on PATH)";
}

// `argument` as the program started reads it back from its command line,
// which the start joins with blanks: quoted where it holds a blank or a
// quote, with the backslashes before a quote doubled.
static std::string command_line_word(const std::string& argument)
{
    if (!argument.empty() && argument.find_first_of(" \t\"") == std::string::npos) {
        return argument;
    }
    std::string quoted = "\"";
    std::size_t backslashes = 0;
    for (char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        quoted.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(backslashes * 2, '\\');
    return quoted + "\"";
}

int process_run(const std::vector<std::string>& arguments, const std::string& errors,
                const std::vector<std::string>& settings, int* ending, const std::string& output)
{
    if (ending != nullptr) {
        *ending = 0; // a console's Ctrl-C reaches the program too, which ends by it
    }
    std::vector<std::string> environment = process_environment_with(_environ, settings);
    std::vector<const char*> envp;
    envp.reserve(environment.size() + 1);
    for (const std::string& setting : environment) {
        envp.push_back(setting.c_str());
    }
    envp.push_back(nullptr);
    // The start joins the words with blanks as they stand: each is quoted as the program reads it back.
    std::vector<std::string> words;
    words.reserve(arguments.size());
    for (const std::string& argument : arguments) {
        words.push_back(command_line_word(argument));
    }
    std::vector<const char*> argv;
    argv.reserve(words.size() + 1);
    for (const std::string& word : words) {
        argv.push_back(word.c_str());
    }
    argv.push_back(nullptr);
    // The program's standard error goes to `errors` for the time it runs.
    std::FILE* sink = std::fopen(errors.c_str(), "wbx");
    if (sink == nullptr) {
        return -1;
    }
    // Its standard output goes to `output`, or to the null device, likewise.
    std::FILE* said = std::fopen(output.empty() ? "NUL" : output.c_str(), output.empty() ? "wb" : "wbx");
    if (said == nullptr) {
        std::fclose(sink);
        return -1;
    }
    std::fflush(stdout);
    int saved = _dup(2);
    int saved_output = _dup(1);
    _dup2(_fileno(sink), 2);
    _dup2(_fileno(said), 1);
    intptr_t status = _spawnvpe(_P_WAIT, arguments[0].c_str(), argv.data(), envp.data());
    _dup2(saved, 2);
    _dup2(saved_output, 1);
    _close(saved);
    _close(saved_output);
    std::fclose(sink);
    std::fclose(said);
    return status < 0 ? -1 : static_cast<int>(status);
}

void process_end_by(int signal)
{
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}
