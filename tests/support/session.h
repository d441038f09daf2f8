// Whole-program sessions: the built railblocks binary run in a fresh
// temporary folder with a scripted standard input (a pipe).
#pragma once

#include <map>
#include <string>
#include <vector>

struct session_options {
    std::map<std::string, std::string> files; // files laid in the folder before the run
    std::vector<std::string> arguments;
    long file_size_limit = -1;                // RLIMIT_FSIZE in bytes; -1: none
    std::vector<std::string> folders;         // empty folders laid before the run
    std::map<std::string, std::string> links; // symbolic links: name -> target
    int timeout_seconds = 10;
};

struct session_result {
    std::string output;                       // every byte of standard output
    std::string errors;                       // every byte of standard error
    int status = -1;                          // exit status, or 128 + signal
    double seconds = 0;                       // how long the run took
    std::map<std::string, std::string> files; // regular files left in the folder
};

// Runs the program with `input` on standard input and returns what it did.
// A run that outlasts the timeout is killed (status 128 + 9).
session_result run_session(const std::string& input, const session_options& options = {});
