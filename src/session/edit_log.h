// A session's log: the command line of every edit, undo and redo appended
// to a file, so that a script can make the session's edits again.
#pragma once

#include <string>
#include <vector>

#include "session/session.h"

// Opens `name` for the session's log: appended to, created when missing
// (owner-only), never through a symbolic link, never a FIFO or device,
// never the data file.  A log the session made and never wrote is
// removed again at its close, as a data file is made only by a save.
// Returns false after saying why on standard error.
bool session_open_log(edit_session* session, const char* name);

// Appends the command lines `lines` to the session's log, all of them or
// none; a comment with `what` where no command line makes the edit.  A log
// that cannot be written is closed, with the reason in
// `session->message`.  Without a log this function does nothing.
void log_edit_lines(edit_session* session, const std::vector<std::string>& lines, const std::string& what);

// Closes the session's log: one it made and never wrote is removed again,
// when its name still holds that very file.  This function can't fail.
void close_log(edit_session* session);
