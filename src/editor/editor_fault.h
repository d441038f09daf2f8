// The editor's unsaved work kept when the program faults itself (SIGSEGV,
// SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS): the recovery's file is
// made ahead, and the fault's handler writes the records into it with
// plain writes, restores the terminal, says where the work is, and lets the
// fault end the program.  The next edit of the file offers the work as it
// offers work kept at a hang-up.
#pragma once

#include "session/session.h"

// Watches for faults while `session` is edited: from now on until
// `editor_fault_release`, a fault keeps its unsaved changes in the
// session's recovery place, and puts back the terminal as it is now (call
// it before the screen is taken).  Without a recovery place, or where its
// file cannot be made ahead, a fault only restores the terminal.  The
// session must stay where it is until released.  This function can't fail,
// but for memory.
void editor_fault_guard(edit_session* session);

// Stops watching and removes the file made ahead, unused.  This function
// can't fail.
void editor_fault_release();

// A fault planted for the tests, after an edit: when RAILBLOCKS_PLANT_FAULT
// names a signal of a fault (SIGSEGV, SIGABRT, ... as FAULT_SIGNALS names
// them) or "exception", and the
// session has unsaved changes, the signal is raised or an exception thrown
// here.  Without the variable this function does nothing.
void editor_fault_planted(const edit_session* session);
