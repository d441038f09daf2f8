/*
 * Checks in turn that TERM is set, that terminfo has its entry and that the entry can move the
 * cursor; the first failure gives the answer.
 */
#include "editor/editor_terminal.h"

#include <cstdint>
#include <cstdlib>
#include <curses.h>
#include <term.h>
#include <unistd.h>

#include "text/convert.h"

std::string terminal_refusal()
{
    const char* term = std::getenv("TERM");
    if (term == nullptr || term[0] == '\0') {
        return "edit needs TERM to name the terminal";
    }
    std::string named = "'" + shown(term) + "'";
    int error = 0;
    // With an error pointer given, setupterm returns on failure instead of printing a message and
    // exiting.
    if (setupterm(nullptr, STDOUT_FILENO, &error) != OK) {
        return "edit does not know the terminal " + named + " (terminfo has no entry for it)";
    }
    const char* move = tigetstr("cup");
    bool moves = move != nullptr && reinterpret_cast<std::intptr_t>(move) != -1;
    del_curterm(cur_term);
    if (!moves) {
        return "edit needs a terminal that can move the cursor, which " + named + " cannot";
    }
    return "";
}
