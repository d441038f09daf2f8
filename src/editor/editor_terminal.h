// Whether the terminal TERM names can carry the full-screen editor, asked
// before anything is made or drawn.
#pragma once

#include <string>

// Why the terminal named by TERM cannot carry the editor ("edit does not
// know the terminal 'xyz' (terminfo has no entry for it)", "edit needs a
// terminal that can move the cursor, which 'dumb' cannot", or TERM not
// set), or "" when it can: an entry terminfo has, with a way to move the
// cursor.  This function can't fail,
// but for memory.
std::string terminal_refusal();
