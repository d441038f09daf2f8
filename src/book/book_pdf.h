// The layout book printed to PDF by headless Chromium.
#pragma once

#include <cstdio>
#include <functional>
#include <map>
#include <string>

// Copies what is left of `from` into `to`.  Returns false when a read or
// a write failed.
bool copy_stream(std::FILE* from, std::FILE* to);

// Prints the HTML that `write` writes into the stream it is given to a
// PDF with an outline of its headings, and copies the PDF into `out` (open
// for writing): in a folder of its own under the system's temporary
// folder, made for this run and removed after it, with the browser's
// profile there too, no network and no header or footer of the browser's
// own.  Where poppler's `pdfinfo` is there to read where each section
// landed, the HTML is written and printed a second time, given the page of
// each named section (`write`'s second argument; null the first time), so
// that its contents and index can give them.  Returns "" when the PDF was
// copied, else why it was not (the browser's own message when it failed).
// A signal that would end the run while the browser prints ends the
// browser, and `*ending` is that signal (else 0): the folder is removed
// all the same, and the caller ends by it (`process_end_by`).  This
// function can't fail otherwise, but for memory.
std::string print_to_pdf(const std::string& chromium,
                         const std::function<bool(std::FILE*, const std::map<std::string, int>*)>& write,
                         std::FILE* out, int* ending);
