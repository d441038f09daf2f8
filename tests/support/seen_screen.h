// A terminal screen as tmux's capture-pane -e writes it, reduced to what a
// person sees: each character with the colours and attributes it is shown
// in.  Versions of tmux write the same screen with different escapes (3.5
// ends a line's colour at the line's end, 3.3 at the next line's start);
// the reduced forms of two captures are equal exactly when the screens look
// the same.
#pragma once

#include <string>

// The screen `captured` (lines of text and SGR escapes) written again with
// one canonical escape before each run of characters whose look differs
// from the character before it in its line.  A space takes only the
// attributes that show on a blank (background, reverse, underline); every
// line starts from the terminal's default look, with the look a line's
// escapes left carried over from the line before.  Escapes other than SGR
// are kept as they stand.  This function can't fail, but for memory.
std::string as_seen(const std::string& captured);
