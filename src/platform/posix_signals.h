// The signals of the POSIX layer, named once.  For the platform layer only.
#pragma once

#include <csignal>

// Every catchable signal sent from outside whose default is to end the
// process: a run that catches one keeps its unsaved work and restores the
// terminal before it ends as that signal ends a program.  (The signals of a
// fault of the program itself, SIGSEGV and its kind, are not here, nor
// SIGPIPE and SIGXFSZ, which the program ignores to see failed writes.)
inline constexpr int posix_ending_signals[] = {
    SIGHUP,  SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU, SIGPROF, SIGVTALRM,
#ifdef SIGPOLL
    SIGPOLL,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
};

// The signals that stop the process until it is continued.
inline constexpr int posix_stopping_signals[] = {SIGTSTP, SIGTTIN, SIGTTOU};
