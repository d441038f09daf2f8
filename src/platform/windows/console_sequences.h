// The escape sequences railblocks writes, carried out through a Windows
// console's own calls, for a console that does not take virtual-terminal
// sequences itself (an older Windows console, or Wine's): the picture and the
// cleared screen then stand where they do on every other terminal, and no
// sequence is shown as text.  Windows only.
#pragma once

#include <cstddef>
#include <windows.h>

// What the sequences carried out so far have set: the colours, and the
// place a save (ESC 7) kept for a restore (ESC 8).
struct console_sequences {
    WORD normal;  // the attributes the console had at the start, for SGR 0 and the defaults
    WORD colours; // the attributes text is written in now
    bool reverse; // SGR 7: the foreground and background swapped when written
    COORD saved;  // the cursor as ESC 7 left it, relative to the window
};

// The state of `output` as the program found it.  Returns false when
// `output` is no console.  This function can't fail otherwise.
bool sequences_start(console_sequences* state, HANDLE output);

// Writes `length` bytes to `output`: text as it is, and each of the
// sequences SGR (0, 1, 7, 22, 27, 30 to 37, 39, 40 to 47, 49), ED 2 (the window
// cleared), CUP (ESC [ row ; column H, relative to the window), ESC [ ? 25 h
// or l (the cursor shown or hidden), ESC 7 and ESC 8 carried out through
// the console's calls; any other sequence is dropped.  A sequence cut off
// at the end of `bytes` is dropped too.  This function can't fail (a failed
// call is given up); it makes no allocation, so that it may run on the
// console's event thread.
void sequences_write(console_sequences* state, HANDLE output, const char* bytes, std::size_t length);
