#include "editor/editor_key_loop.h"

#include "editor/curses_screen.h"
#include "editor/editor_fault.h"
#include "editor/editor_input.h"
#include "editor/editor_view.h"
#include "editor/terminal_io.h"
#include "platform/console.h"

// True once the run is to end: a signal that ends it was caught, or the
// key read failed because the terminal has gone away, which no later read
// can mend.
static bool run_ends(int key)
{
    return console_caught_ending() != 0 || (key == KEY_CODE_NONE && console_input_gone());
}

bool run_key_loop(editor_state* state, bool colour)
{
    for (;;) {
        int rows = 0;
        int columns = 0;
        window_size(&rows, &columns); // a resize is drawn anew here
        editor_window(state, rows, columns);
        show_cells(editor_screen(state), colour);
        key_event event{read_key(), {}};
        if (run_ends(event.code)) {
            return false;
        }
        if (event.code == KEY_CODE_MOUSE) {
            (void)read_mouse(&event.mouse); // one curses cannot tell has no buttons
        }
        editor_step step = editor_take_key(state, event);
        if (step == editor_step::STOPS) {
            stop_until_fg();
        }
        editor_fault_planted(state->session);
        // A signal that came while the key was carried out (a save holds them) ends the run now.
        if (console_caught_ending() != 0) {
            return false;
        }
        if (step == editor_step::QUITS) {
            return true;
        }
    }
}
