// `railblocks book`: the book of a data file written to a file as the
// data file is saved, or printed to PDF by a browser.
#pragma once

#include "book/book.h"

// The command: the book of the data file `path` ("-": standard input), to
// `out` (standard output when null or "-"), written as the data file is
// saved: never over the data file itself, never through a link, never into
// anything but a regular file, the old book whole until the new one is.
// An `out` ending in ".pdf" (in any case) gets the book printed by headless
// Chromium (found on PATH as chromium, chromium-browser or google-chrome),
// run with a private profile folder and no network, on `options.paper` or
// Letter; without Chromium, says how to install it or print the HTML, and
// writes no file.  Returns the exit status: 0, or 2 when the file cannot be
// read or the book cannot be made or written (said on standard error, with
// the reason).
int book_command(const char* path, const char* out, const book_options& options = {});
