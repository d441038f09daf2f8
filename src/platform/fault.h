// The program's last word when it faults itself (SIGSEGV, SIGBUS, SIGFPE,
// SIGILL, SIGABRT, SIGTRAP, SIGSYS): a handler that may use only what is
// safe in one writes what it was given ready, and the program then ends as
// the fault would have ended it.  Built on POSIX systems only, for the
// full-screen editor.
#pragma once

#include <csignal>
#include <cstddef>

#include "platform/files.h"

// The signals of a fault of the program itself, with their names.
struct fault_signal {
    int number;
    const char* name;
};
inline constexpr fault_signal FAULT_SIGNALS[] = {
    {SIGSEGV, "SIGSEGV"}, {SIGBUS, "SIGBUS"},   {SIGFPE, "SIGFPE"}, {SIGILL, "SIGILL"},
    {SIGABRT, "SIGABRT"}, {SIGTRAP, "SIGTRAP"}, {SIGSYS, "SIGSYS"},
};
inline constexpr int FAULT_SIGNAL_COUNT = sizeof FAULT_SIGNALS / sizeof FAULT_SIGNALS[0];

// A file made ahead of a fault, for a handler to write with plain writes and
// put in place whole.
struct fault_file {
    int fd;                         // open for writing, or -1 when none
    bool unnamed;                   // made with no name, which `link` gives it
    char link[32];                  // the unnamed file's name under /proc/self/fd
    char temporary[FILE_PATH_SIZE]; // its name while it is written, or once written
    char target[FILE_PATH_SIZE];    // the name it takes once written whole
};

// Makes a new, empty, owner-only file beside `target` and keeps it open in
// `*file`: with no name where the system allows it, so that nothing shows
// in the folder until a fault, else under a temporary name (exclusively,
// never through a link).  Returns false with `*failure` filled (and
// `file->fd` -1) when it cannot be made.
bool fault_file_make(const char* target, fault_file* file, file_failure* failure);

// Closes and removes the file made ahead, unwritten.  This function can't fail.
void fault_file_drop(fault_file* file);

// In a handler: appends `length` bytes to the file.  Returns false when the
// system would not take them all.  Safe in a signal handler.
bool fault_file_write(const fault_file* file, const char* bytes, std::size_t length);

// In a handler: flushes the file to disk and gives it its target's name,
// replacing what stood there.  Returns false when either fails (the
// temporary is then left, whole or not, rather than lost).  Safe in a
// signal handler.
bool fault_file_finish(fault_file* file);

// In a handler: writes `text` (terminated) to standard error.  Safe in a
// signal handler; this function can't fail.
void fault_say(const char* text);

// From now on, a fault (on a stack of its own, so that a stack overflow
// reaches it too) puts the terminal back as it was when this was called
// (its modes, and `reset`, a terminated sequence kept as given, written to
// standard output), calls `on_fault` once with its signal, and then hands
// the fault to the handler that was there before (the system's default, or
// a sanitizer's), which ends the program.  `on_fault` must be
// safe in a signal handler.  Null stops watching, the handlers that were
// there put back.  This function can't fail.
void fault_watch(void (*on_fault)(int signal_number), const char* reset);
