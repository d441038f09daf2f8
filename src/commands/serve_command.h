// `railblocks serve`: the layout in a browser, through the one edit
// session the editor uses, on a web server of this machine.
#pragma once

#include <string>

struct serve_options {
    std::string address = "127.0.0.1"; // --listen
    unsigned short port = 0;           // --port; 0 for a free one
    bool open = false;                 // --open: start the user's browser on it
};

// Opens the data file `path` as the editor does (its lock held to the
// end), starts the server and prints the address to open, its key in
// it, on standard output; with `open`, starts the user's browser on an
// address whose key is good for one use only (a command line is seen by
// every user of the machine); serves until Ctrl-C, SIGTERM or SIGHUP.  Then
// with unsaved changes: on Ctrl-C with a terminal on standard input, asks
// whether to save them; otherwise (or answered no) keeps them as unsaved
// work that the next serve or edit of the file offers.  Returns 2 when the
// file cannot be opened or the server cannot listen; otherwise ends as
// the signal ends the program.
int serve_command(const char* path, const serve_options& options);
