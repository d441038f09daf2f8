// What a process of railblocks sets up before anything else.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Makes sure standard input, output and error are open (a closed one gets
// the null device, so that no file the program opens later can become
// one), has a failed write to a closed pipe or a file-size limit show as an
// error rather than end the process, and, where the system translates line
// ends (Windows), has every byte of the console streams pass as it is when
// they are not a terminal.  Call it first.  This function can't fail.
void process_start();

// The size of a large page where the system has them (2 MiB on the
// processors railblocks is built for): memory meant for large pages is
// best aligned to it, for only whole large pages inside it can be one.
inline constexpr std::size_t PROCESS_LARGE_PAGE_BYTES = std::size_t{2} << 20;

// Tells the system that the `bytes` at `start`, memory this process fills
// in one go, are best kept in large pages where it has them: a large list
// then costs far fewer page faults.  Only a hint; nothing changes for the
// caller.  This function can't fail.
void process_prefer_large_pages(void* start, std::size_t bytes);

// How many processors this process may run on: 1 or more.  This function
// can't fail.
int process_processors();

// 32 bits from the system's random source (the clock and the process
// number where it has none), for names no other run can guess or share.
// This function can't fail.
std::uint32_t process_random();

// Fills `bytes` with `count` bytes of the system's random source, good
// for a secret that no other program may guess.  Returns false, the bytes
// unspecified, when the system could not give them (never the clock in
// their place).
bool process_secret(unsigned char* bytes, std::size_t count);

// How many files (descriptors, sockets among them) this process may have
// open at once; a large number where the system sets no such bound.  This
// function can't fail.
long process_open_files_limit();

// Whether a program named `name` is on PATH (an executable file in one of
// its folders).  This function can't fail.
bool process_on_path(const char* name);

// The browser that prints a book to PDF, as the program to start: on
// Windows Microsoft Edge or Google Chrome in the folders they are
// installed in (under %ProgramFiles%, %ProgramFiles(x86)% and
// %LocalAppData%) or on PATH; elsewhere the first of chromium,
// chromium-browser and google-chrome on PATH.  "" when there is none.
// This function can't fail, but for memory.
std::string process_find_browser();

// The browsers `process_find_browser` looks for and where, for a message
// when none is found: "Chromium, which is not installed (...)".  This
// function can't fail.
const char* process_browser_hint();

// Runs the program `arguments[0]`, found on PATH, with the other
// arguments, its standard input the null device, its standard output the
// null device or (`output` not empty) the file `output`, and its standard
// error written to the file `errors` (each file made new, owner-only), and
// waits for it to end.
// Its environment is this program's with each of `settings` ("NAME=value")
// put in, in place of any of the same name.  Returns its exit status (128
// + the signal's number when a signal ended it), or -1 with errno set when
// it could not be started.  With `ending` not null, a signal sent to this
// run that would end it (HUP, INT, TERM, ...; one this run ignores does
// not) ends the program too: its end is waited for, and `*ending` is that
// signal (0 when none came), for the caller to tidy up and then end by it
// (`process_end_by`).
int process_run(const std::vector<std::string>& arguments, const std::string& errors,
                const std::vector<std::string>& settings = {}, int* ending = nullptr,
                const std::string& output = "");

// Opens `url` in the user's default browser (xdg-open, or the shell on
// Windows) and returns at once, never waiting for the browser.  Returns
// false when the opener could not be started.
bool process_open_url(const std::string& url);

// Ends this run as the signal `signal` ends a program, its own handling
// of it set aside; returns only where the system has no such signals.
void process_end_by(int signal);

// The environment `environment` (a null-ended list of "NAME=value") with
// each of `settings` put in, in place of any of the same name.  This
// function can't fail, but for memory.
std::vector<std::string> process_environment_with(char** environment,
                                                  const std::vector<std::string>& settings);
