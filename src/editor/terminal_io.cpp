/*
 * Translates curses input into the editor's own terms: read_key passes each getch result through
 * code_of, and after KEY_CODE_MOUSE read_mouse fetches the details; curses must already be
 * running.
 */
#include "editor/terminal_io.h"

#include <curses.h>

#include "platform/console.h"

// The editor's code of the curses key `key`.
static int code_of(int key)
{
    static const struct {
        int curses;
        int code;
    } named[] = {
        {KEY_UP, KEY_CODE_UP},         {KEY_DOWN, KEY_CODE_DOWN},
        {KEY_LEFT, KEY_CODE_LEFT},     {KEY_RIGHT, KEY_CODE_RIGHT},
        {KEY_HOME, KEY_CODE_HOME},     {KEY_END, KEY_CODE_END},
        {KEY_PPAGE, KEY_CODE_PAGE_UP}, {KEY_NPAGE, KEY_CODE_PAGE_DOWN},
        {KEY_DC, KEY_CODE_DELETE},     {KEY_BACKSPACE, KEY_CODE_BACKSPACE},
        {KEY_ENTER, KEY_CODE_ENTER},   {KEY_BTAB, KEY_CODE_BACK_TAB},
        {KEY_MOUSE, KEY_CODE_MOUSE},   {KEY_RESIZE, KEY_CODE_RESIZE},
        {ERR, KEY_CODE_NONE},
    };
    for (const auto& k : named) {
        if (key == k.curses) {
            return k.code;
        }
    }
    // Plain bytes pass unchanged, so 'a' gives 97; a curses key missing from the table, such as
    // KEY_F(1), gives KEY_CODE_OTHER.
    return key >= 0 && key < 256 ? key : KEY_CODE_OTHER;
}

int read_key()
{
    return code_of(getch());
}

void stop_until_fg()
{
    endwin();
    console_suspend();
    // The shell may have overwritten the screen, so curses must repaint all of it at the refresh,
    // not just the differences.
    clearok(curscr, TRUE);
    refresh();
}

bool read_mouse(mouse_event* event)
{
    MEVENT got{};
    if (getmouse(&got) != OK) {
        return false;
    }
    // An event matching none of these masks, such as a button release, still returns true, with
    // buttons 0.
    unsigned buttons = 0;
    buttons |= (got.bstate & (BUTTON1_CLICKED | BUTTON1_PRESSED)) != 0 ? MOUSE_CLICK : 0U;
    buttons |= (got.bstate & BUTTON1_DOUBLE_CLICKED) != 0 ? MOUSE_DOUBLE_CLICK : 0U;
    buttons |= (got.bstate & BUTTON4_PRESSED) != 0 ? MOUSE_WHEEL_UP : 0U;
    buttons |= (got.bstate & BUTTON5_PRESSED) != 0 ? MOUSE_WHEEL_DOWN : 0U;
    *event = {got.y, got.x, buttons};
    return true;
}

void window_size(int* rows, int* columns)
{
    // getmaxyx is a macro that assigns to its arguments, hence no addresses here.
    getmaxyx(stdscr, *rows, *columns);
}
