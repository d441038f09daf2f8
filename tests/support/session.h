// Whole-program sessions: the built railblocks binary run in a fresh
// temporary folder with a scripted standard input (a pipe).
#pragma once

#include <functional>
#include <map>
#include <string>
#include <sys/types.h>
#include <vector>

struct session_options {
    std::map<std::string, std::string> files; // files laid in the folder before the run
    std::vector<std::string> arguments;
    long file_size_limit = -1;                // RLIMIT_FSIZE in bytes; -1: none
    std::vector<std::string> folders;         // empty folders laid before the run
    std::map<std::string, std::string> links; // symbolic links: name -> target
    int timeout_seconds = 10;
    std::string folder;                             // run in this folder and keep it; empty: a fresh one
    std::map<std::string, unsigned> modes;          // permission bits set on laid files
    std::vector<std::string> fifos;                 // named pipes laid before the run
    bool stdout_closed = false;                     // start with standard output closed
    std::map<std::string, std::string> environment; // variables set for the run
    // When `wait_for` is set, standard input stays open after `input` until
    // standard output shows `wait_for`; then `then` runs (given the
    // program's pid and its standard input), and `input_after` is written.
    std::string wait_for;
    std::function<void(pid_t, int)> then;
    std::string input_after;
};

struct session_result {
    std::string output;                       // every byte of standard output
    std::string errors;                       // every byte of standard error
    int status = -1;                          // exit status, or 128 + signal
    double seconds = 0;                       // how long the run took
    std::map<std::string, std::string> files; // regular files left in the folder
    // Regular files left in the user's state folder (XDG_STATE_HOME, made
    // for the run inside the session's folder unless the run sets it),
    // under railblocks/, by name.
    std::map<std::string, std::string> state_files;
};

// The state folder a session's runs keep unsaved work in, under `folder`:
// XDG_STATE_HOME is `folder`/.state for them.
std::string session_state_folder(const std::string& folder);

// Runs the program with `input` on standard input and returns what it did.
// A run that outlasts the timeout is killed (status 128 + 9).  The session's
// folder is made under $TMPDIR (/tmp when it is not set).
session_result run_session(const std::string& input, const session_options& options = {});

// The regular files in `folder` (symbolic links left out), by name, with
// their bytes.
std::map<std::string, std::string> files_in(const std::string& folder);

// A fresh folder under $TMPDIR for sessions that share one; the caller
// removes it.
std::string make_session_folder();

// Runs `command` with /bin/sh and returns what it wrote on standard output
// (standard error as the command redirects it); "" when no shell starts.
std::string shell_output(const std::string& command);

// `text` quoted for the shell as one word.
std::string shell_quoted(const std::string& text);

// The program the sessions run: $RAILBLOCKS_TEST_PROGRAM, or the binary
// just built; and what starts it: $RAILBLOCKS_TEST_LAUNCHER (Wine, for the
// Windows build), or nothing.
std::string session_program();
std::string session_launcher();

// Skips the calling test, with `why`, when the program runs through a
// launcher (the Windows build under Wine), where what it tests does not
// exist.
#define SKIP_UNDER_LAUNCHER(why)                                                                             \
    do {                                                                                                     \
        if (!session_launcher().empty()) {                                                                   \
            GTEST_SKIP() << "not on this system: " << (why);                                                 \
        }                                                                                                    \
    } while (false)
