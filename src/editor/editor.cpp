#include "editor/editor.h"

#include <clocale>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <curses.h>
#include <memory>
#include <new>
#include <string>
#include <unistd.h>

#include "editor/curses_screen.h"
#include "editor/editor_actions.h"
#include "editor/editor_fault.h"
#include "editor/editor_key_loop.h"
#include "editor/editor_terminal.h"
#include "platform/console.h"
#include "recovery/recovery.h"
#include "services/common.h"
#include "session/edit_log.h"
#include "session/edit_verbs.h"
#include "session/session.h"
#include "text/convert.h"

// The sequences terminals send for these keys, known whatever the terminfo
// entry says: tmux and screen send ESC [ 1 ~ for Home under an xterm entry
// that names only ESC O H.
static void know_usual_keys()
{
    static const struct {
        const char* sequence;
        int key;
    } usual[] = {
        {"\x1b[1~", KEY_HOME},  {"\x1b[7~", KEY_HOME},  {"\x1b[H", KEY_HOME}, {"\x1bOH", KEY_HOME},
        {"\x1b[4~", KEY_END},   {"\x1b[8~", KEY_END},   {"\x1b[F", KEY_END},  {"\x1bOF", KEY_END},
        {"\x1b[5~", KEY_PPAGE}, {"\x1b[6~", KEY_NPAGE}, {"\x1b[3~", KEY_DC},
    };
    for (const auto& k : usual) {
        define_key(k.sequence, k.key);
    }
}

// Leaves the terminal as it was: where it has no second screen to go back
// from, what the editor drew is cleared first, so that the shell's prompt
// does not land among it.
static void end_screen()
{
    const char* second_screen = tigetstr("smcup");
    // tigetstr answers (char*)-1 for a name that is no string capability.
    if (second_screen == nullptr || reinterpret_cast<std::intptr_t>(second_screen) == -1) {
        clear();
        refresh();
    }
    endwin();
}

// Ends the screen however the run on it ends, an exception included.
static void end_screen_of(WINDOW* /*screen*/)
{
    end_screen();
}

using screen_guard = std::unique_ptr<WINDOW, void (*)(WINDOW*)>;

// Runs the editor on the terminal: true when the user quit, false when the
// run is to end otherwise.  The terminal is as it was on return.
static bool run_on_screen(edit_session* session)
{
    // The character set alone, so that ncurses draws the diagram's braille:
    // numbers are read and written the same in every locale.
    session->ascii_terminal = !console_takes_utf8();
    std::setlocale(LC_CTYPE, "");
    editor_fault_guard(session); // the terminal as it is before the screen is taken
    screen_guard screen(initscr(), end_screen_of);
    raw();
    noecho();
    keypad(stdscr, TRUE);
    know_usual_keys();
    set_escdelay(25);
    curs_set(0);
    mousemask(BUTTON1_CLICKED | BUTTON1_PRESSED | BUTTON1_DOUBLE_CLICKED | BUTTON4_PRESSED | BUTTON5_PRESSED,
              nullptr);
    bool colour = start_colours();
    // After ncurses, so that these signals only set a flag the key loop sees.
    console_catch_endings(true);
    editor_state state{session, {}, 0, 0};
    offer_recovery(&state);
    return console_caught_ending() == 0 && run_key_loop(&state, colour);
}

// Keeps the session's unsaved work where the next edit of the file finds
// it.  Returns false when it could not be written, after saying why.
static bool keep_unsaved(edit_session* session)
{
    if (session_keep_unsaved(session)) {
        return true;
    }
    tell(recovery_failure_text(&session->recovery, &session->recovery_failure));
    return false;
}

int editor_command(const char* path, const char* log)
{
    std::string refusal = isatty(STDIN_FILENO) == 0 || isatty(STDOUT_FILENO) == 0 ? "edit needs a terminal"
                                                                                  : terminal_refusal();
    if (!refusal.empty()) {
        tell(refusal + "; scripts change a data file with " + edit_verb_names(" and ") +
             " (try 'railblocks help set')");
        return 2;
    }
    edit_session session{};
    open_outcome outcome{};
    if (!session_open(&session, path, {}, &outcome)) {
        tell(describe_open(path, &outcome));
        return 2;
    }
    if (log != nullptr && !session_open_log(&session, log)) {
        remove_made_file(&session.file);
        session_close(&session);
        return 2;
    }
    bool quit = false;
    std::string broke; // why the editor could not go on, when it could not
    try {
        quit = run_on_screen(&session);
    } catch (const std::bad_alloc&) {
        broke = "out of memory";
    } catch (const std::exception& error) {
        broke = shown(error.what());
    }
    editor_fault_release();
    if (!broke.empty()) {
        bool kept = !session.modified || keep_unsaved(&session);
        tell("edit cannot go on: " + broke +
             (!session.modified ? "; there were no unsaved changes"
              : kept            ? "; the unsaved changes are kept in " + shown(session.recovery.name) +
                           " for the next edit of the file"
                     : ""));
        session_close(&session);
        return 2;
    }
    // A terminal gone without a signal (its hang-up ignored) ends the run as the hang-up would.
    int caught = console_caught_ending() != 0 ? console_caught_ending() : !quit ? SIGHUP : 0;
    if (!quit && caught != 0 && session.modified) {
        (void)keep_unsaved(&session);
    }
    if (quit) {
        session_discard(&session);
    }
    if (quit || !session.modified) {
        remove_made_file(&session.file); // a name typed wrong leaves no file behind
    }
    session_close(&session);
    if (caught != 0) {
        console_end_by(caught);
    }
    return 0;
}
