// The console as the system gives it, under the terminal stand-in and the
// commands: whether standard output is a terminal, its size and character
// set, writes that a signal handler may make, and the events that reach a
// program on a terminal.  One implementation for POSIX systems
// (console_posix.cpp) and one for Windows (windows/console.cpp).
#pragma once

#include <cstddef>

// True when standard output is a terminal (a console).  This function
// can't fail.
bool console_is_terminal();

// The terminal's size in cells.  Returns false when it cannot be learnt.
// Safe in a signal handler.
bool console_size(int* rows, int* columns);

// Writes all `length` bytes to standard output, past the stdio buffer.
// Safe in a signal handler.  This function can't fail (a failed write is
// given up).
void console_write(const char* bytes, std::size_t length);

// Makes the terminal take UTF-8 where the system lets a program choose
// (Windows), and tells whether it does; on POSIX systems, whether the
// locale's character set is UTF-8.  This function can't fail.
bool console_takes_utf8();

// True when escape sequences written to standard output reach a terminal
// that carries them out itself: every POSIX terminal, and a Windows console
// that takes virtual-terminal sequences.  Where this is false,
// `console_write` still carries out the sequences it is given, through the
// console's own calls, but those written through stdio would be shown as
// text.  This function can't fail.
bool console_takes_sequences();

// What the console calls on the terminal's events: `restore` gives the
// terminal back as the program found it (it must be safe in a signal
// handler), `redraw` draws what the program shows again.  The video
// stand-in gives its own (terminal.h) at start-up; until then, nothing is
// called.  This function can't fail.
void console_on_events(void (*restore)(), void (*redraw)());

// From now on: a signal or console event that ends the program (Ctrl-C,
// Ctrl-\, SIGTERM, SIGHUP, and every other signal whose default is to end
// the program but for those of its own faults; Ctrl-Break) first calls
// `restore` and then ends it as it would have.  Ctrl-Z and a resized window are only noted by their
// signal handlers, and interrupt a read of the keyboard:
// `console_read_char` then stops the program after `restore` and calls
// `redraw` when it goes on, or calls `redraw` for the new size, and reads
// on.  This function can't fail.
void console_watch();

// Reads one character of standard input as `getchar` does, doing first
// what Ctrl-Z or a resize asked for whenever they interrupt the read, and
// reading on.  Returns EOF at the end of input, on a read error, or when a
// signal that ends the run was caught (`console_catch_endings`).
int console_read_char();

// From now on, when `catching`: Ctrl-C, SIGTERM, SIGHUP and the other
// signals above no longer end the program at once; they restore the terminal as above, are noted, and
// interrupt a read of the keyboard, which then ends as at the end of
// input, so that the program can keep its unsaved work and then end with
// `console_end_by`; a signal the program was started ignoring (as under
// nohup) stays ignored.  Without `catching`, as `console_watch` has it.  A
// no-op where the system has no such signals.  This function can't fail.
void console_catch_endings(bool catching);

// The signal noted since `console_catch_endings`, or 0.  This function
// can't fail.
int console_caught_ending();

// True when standard input is a terminal that has gone away (hung up, or
// closed) or cannot be read at all, so that a read of it can never again
// give a key; false where the system cannot tell.  This function can't fail.
bool console_input_gone();

// Ends the program as the signal `signal_number` ends it.  Does not return
// where the system has the signal.
void console_end_by(int signal_number);

// Stops the program as Ctrl-Z stops it in a shell with job control, and
// returns once the shell continues it; the caller gives the terminal back
// before and takes it again after.  Where the system has no such stop, or
// the shell ignores it, returns at once.  This function can't fail.
void console_suspend();

// Gives the console back the modes it had before `console_takes_utf8`
// changed them.  This function can't fail.
void console_finish();
