// The editor's own key codes, whatever terminal or window a key comes
// from: a character is its own code (its byte; a control key its control
// character), and each key that types no character has a code of its own
// above every character.  The terminal front end translates its keys into
// these; the key table, the forms and line editing know only these.
#pragma once

enum key_code : int {
    KEY_CODE_UP = 0x110000,
    KEY_CODE_DOWN,
    KEY_CODE_LEFT,
    KEY_CODE_RIGHT,
    KEY_CODE_HOME,
    KEY_CODE_END,
    KEY_CODE_PAGE_UP,
    KEY_CODE_PAGE_DOWN,
    KEY_CODE_DELETE,
    KEY_CODE_BACKSPACE,
    KEY_CODE_ENTER,    // the keypad's Enter; the Enter key is '\n'
    KEY_CODE_BACK_TAB, // Shift-Tab
    KEY_CODE_MOUSE,    // a click or the wheel: `read_mouse` tells which and where
    KEY_CODE_RESIZE,   // the window changed its size
    KEY_CODE_OTHER,    // a key that none of these names (a function key)
    KEY_CODE_NONE,     // no key could be read: the terminal has gone, or a signal came
};

inline constexpr int ESCAPE_KEY = 27;

// The code of Ctrl and the letter `c`.
constexpr int control_key(char c)
{
    return c & 0x1F;
}

// What a mouse key was: where, and which buttons.
enum mouse_buttons : unsigned {
    MOUSE_CLICK = 1U,
    MOUSE_DOUBLE_CLICK = 2U,
    MOUSE_WHEEL_UP = 4U,
    MOUSE_WHEEL_DOWN = 8U,
};

struct mouse_event {
    int row;          // the window's row, from 0
    int column;       // and column
    unsigned buttons; // mouse_buttons
};
