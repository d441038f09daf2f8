// The editor's key loop: the keys people know from less and vim, each key
// an edit the commands make too.
#pragma once

#include "session/session.h"

// Reads keys and carries them out on `session` until the user quits (true)
// or a signal that ends the program is caught (false).  `colour` picks
// colours over reverse video.  This function can't fail.
bool run_key_loop(edit_session* session, bool colour);

// Asks, on the message line, whether to take the data file's recovery file
// as unsaved changes (y) or to delete it (n).  This function can't fail.
void offer_recovery_keys(edit_session* session, bool colour);
