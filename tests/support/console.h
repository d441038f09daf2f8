// In-process console for dialogue tests: standard input comes from a script,
// standard output is captured.
#pragma once

#include <string>

// Makes `input` the whole of standard input (read from a temporary file) and
// starts capturing standard output.  Pair every call with `console_end`.
void console_begin(const std::string& input);

// Stops capturing and returns every byte written to standard output since
// `console_begin`.
std::string console_end();

// Runs `body` with `input` as standard input and returns what it wrote.
template <class Body> std::string converse(const std::string& input, Body&& body)
{
    console_begin(input);
    body();
    return console_end();
}

// What is left unread on standard input.
std::string rest_of_input();
