/*
 * Writes a run of bytes to a console, passing text through and turning the escape sequences in it
 * into console calls. sequences_start must fill the state first, since its attributes are what SGR
 * 0, 22, 39 and 49 go back to. sequences_write then splits the bytes at each ESC, writes the text
 * before it, and has sequence_at parse the sequence and hand its parameters to carry_out. The
 * state lives on between calls, so a colour or saved cursor set by one write holds for the next.
 * Rows and columns are relative to the visible window, not to the scrollback buffer.
 */
#include "platform/windows/console_sequences.h"

#include <algorithm>

// The most parameters a sequence is read with; later ones are dropped.
static constexpr int MOST_PARAMETERS = 16;

// WriteFile may take less than it is offered, so the loop goes on from where it stopped: 150000
// bytes go as 65536, 65536 and 18928 if each piece is taken whole. A failed call, or one that
// writes nothing, ends the loop, which could otherwise spin for ever.
static void write_text(HANDLE output, const char* bytes, std::size_t length)
{
    while (length > 0) {
        DWORD written = 0;
        DWORD piece = length > 65536 ? 65536 : static_cast<DWORD>(length);
        if (WriteFile(output, bytes, piece, &written, nullptr) == 0 || written == 0) {
            return;
        }
        bytes += written;
        length -= written;
    }
}

// On failure `state` is left untouched. The saved place starts at 0, 0, so an ESC 8 with no ESC 7
// before it goes to the window's top left corner.
bool sequences_start(console_sequences* state, HANDLE output)
{
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (GetConsoleScreenBufferInfo(output, &info) == 0) {
        return false;
    }
    *state = {info.wAttributes, info.wAttributes, false, {0, 0}};
    return true;
}

// The console's colour bits of ANSI colour `ansi` (0 to 7: black, red,
// green, yellow, blue, magenta, cyan, white), as a foreground.
static WORD foreground_of(int ansi)
{
    // ANSI counts red as 1 and blue as 4, the console the other way round, so the bits are mapped
    // one by one: 1 (red) becomes 4, and 3 (yellow) becomes red and green, 6.
    return static_cast<WORD>(((ansi & 1) != 0 ? FOREGROUND_RED : 0) |
                             ((ansi & 2) != 0 ? FOREGROUND_GREEN : 0) |
                             ((ansi & 4) != 0 ? FOREGROUND_BLUE : 0));
}

static constexpr WORD FOREGROUND_BITS = FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_BLUE;
static constexpr WORD BACKGROUND_BITS = BACKGROUND_RED | BACKGROUND_GREEN | BACKGROUND_BLUE;

// The attributes text is written in: the colours, swapped under SGR 7.
static WORD shown_colours(const console_sequences* state)
{
    WORD colours = state->colours;
    if (!state->reverse) {
        return colours;
    }
    WORD foreground = colours & FOREGROUND_BITS;
    // Each background bit is its foreground bit shifted left by 4. The intensity bits are not
    // swapped: 0x1E (bright yellow on blue) gives foreground 6 and background 1, and is shown as
    // 0x69.
    WORD background = (colours & BACKGROUND_BITS) >> 4;
    return static_cast<WORD>((colours & ~(FOREGROUND_BITS | BACKGROUND_BITS)) | (foreground << 4) |
                             background);
}

// Parameters apply in order, so 0;31 resets and then sets red. Unknown ones are passed over. This
// changes only the state; carry_out gives the result to the console.
static void select_graphics(console_sequences* state, const int* parameters, int count)
{
    static const int reset = 0;
    // ESC [ m without parameters means the same as ESC [ 0 m.
    if (count == 0) {
        parameters = &reset;
        count = 1;
    }
    for (int i = 0; i < count; ++i) {
        int p = parameters[i];
        WORD& colours = state->colours;
        if (p == 0) {
            colours = state->normal;
            state->reverse = false;
        } else if (p == 1 || p == 22) {
            // 22 puts the intensity back to what it was at the start, so a console that began
            // bright stays bright.
            colours = static_cast<WORD>(p == 1 ? colours | FOREGROUND_INTENSITY
                                               : (colours & ~FOREGROUND_INTENSITY) |
                                                     (state->normal & FOREGROUND_INTENSITY));
        } else if (p == 7 || p == 27) {
            // Only the flag changes; `colours` keeps its unswapped order, so colours set under SGR
            // 7 land in the right half and 27 needs no undoing.
            state->reverse = p == 7;
        } else if ((p >= 30 && p <= 37) || p == 39) {
            WORD wanted = p == 39 ? state->normal & FOREGROUND_BITS : foreground_of(p - 30);
            colours = static_cast<WORD>((colours & ~FOREGROUND_BITS) | wanted);
        } else if ((p >= 40 && p <= 47) || p == 49) {
            // 44 gives foreground_of(4), which is blue, 1, and shifted it is 0x10; colours of 0x07
            // then become 0x17.
            WORD wanted = p == 49 ? state->normal & BACKGROUND_BITS : foreground_of(p - 40) << 4;
            colours = static_cast<WORD>((colours & ~BACKGROUND_BITS) | wanted);
        }
    }
}

// Every cell of the window blank, in the colours of now, as ED 2 leaves a
// terminal; the cursor stays where it was.
static void erase_window(const console_sequences* state, HANDLE output)
{
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (GetConsoleScreenBufferInfo(output, &info) == 0) {
        return;
    }
    // Right is inclusive, hence the 1: a window from 0 to 79 is 80 cells wide.
    auto width = static_cast<DWORD>(info.srWindow.Right - info.srWindow.Left + 1);
    for (SHORT row = info.srWindow.Top; row <= info.srWindow.Bottom; ++row) {
        COORD at{info.srWindow.Left, row};
        DWORD done = 0;
        FillConsoleOutputCharacterA(output, ' ', width, at, &done);
        // Filling the characters leaves the cells' attributes alone, so the colours need a fill of
        // their own.
        FillConsoleOutputAttribute(output, shown_colours(state), width, at, &done);
    }
}

// The cursor to `row` and `column` of the window (from 0), kept inside it.
static void move_to(HANDLE output, int row, int column)
{
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (GetConsoleScreenBufferInfo(output, &info) == 0) {
        return;
    }
    int rows = info.srWindow.Bottom - info.srWindow.Top;
    int columns = info.srWindow.Right - info.srWindow.Left;
    // The window's corner is added because the console counts from the start of its buffer. With
    // Top 100 and Bottom 124, row 30 is held to 24 and lands on buffer row 124.
    COORD at{static_cast<SHORT>(info.srWindow.Left + std::clamp(column, 0, columns)),
             static_cast<SHORT>(info.srWindow.Top + std::clamp(row, 0, rows))};
    SetConsoleCursorPosition(output, at);
}

static void save_cursor(console_sequences* state, HANDLE output)
{
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (GetConsoleScreenBufferInfo(output, &info) != 0) {
        // Kept relative to the window, as move_to expects, so a restore still fits after the
        // window has scrolled. If the query fails, the earlier place stays.
        state->saved = {static_cast<SHORT>(info.dwCursorPosition.X - info.srWindow.Left),
                        static_cast<SHORT>(info.dwCursorPosition.Y - info.srWindow.Top)};
    }
}

static void show_cursor(HANDLE output, bool shown)
{
    // Read first and written back, so that the cursor's size is kept.
    CONSOLE_CURSOR_INFO cursor{};
    if (GetConsoleCursorInfo(output, &cursor) != 0) {
        cursor.bVisible = shown ? TRUE : FALSE;
        SetConsoleCursorInfo(output, &cursor);
    }
}

// Carries out the control sequence ESC [ ... `final` with its parameters.
static void carry_out(console_sequences* state, HANDLE output, bool private_mode, char final,
                      const int* parameters, int count)
{
    int first = count > 0 ? parameters[0] : 0;
    // Sequences with a ? end here, so that ESC [ ? 2 J, say, is not taken for a plain ED 2.
    if (private_mode) {
        if (first == 25 && (final == 'h' || final == 'l')) {
            show_cursor(output, final == 'h');
        }
        return;
    }
    if (final == 'm') {
        select_graphics(state, parameters, count);
        SetConsoleTextAttribute(output, shown_colours(state));
    } else if (final == 'J' && first == 2) {
        erase_window(state, output);
    } else if (final == 'H' || final == 'f') {
        int column = count > 1 ? parameters[1] : 0;
        // Sequences count from 1 and move_to from 0; a missing or zero value counts as 1. So 5;10
        // goes to row 4, column 9, and a bare ESC [ H to 0, 0.
        move_to(output, std::max(first, 1) - 1, std::max(column, 1) - 1);
    }
}

// Reads the sequence that begins at `bytes[at]` (an ESC), carries it out,
// and returns where the text after it begins.
static std::size_t sequence_at(console_sequences* state, HANDLE output, const char* bytes, std::size_t length,
                               std::size_t at)
{
    if (at + 1 >= length) {
        return length;
    }
    char kind = bytes[at + 1];
    if (kind == '7') {
        save_cursor(state, output);
    } else if (kind == '8') {
        move_to(output, state->saved.Y, state->saved.X);
    }
    // Any other ESC pair, known or not, is two bytes long here.
    if (kind != '[') {
        return at + 2;
    }
    std::size_t i = at + 2;
    bool private_mode = i < length && bytes[i] == '?';
    i += private_mode ? 1 : 0;
    int parameters[MOST_PARAMETERS] = {};
    int count = 0;
    int value = 0;
    bool begun = false;
    for (; i < length; ++i) {
        char c = bytes[i];
        if (c >= '0' && c <= '9') {
            // The cap keeps a long run of digits from overflowing the int.
            value = std::min(value * 10 + (c - '0'), 9999);
            begun = true;
        } else if (c == ';') {
            parameters[count < MOST_PARAMETERS ? count++ : MOST_PARAMETERS - 1] = value;
            value = 0;
            begun = true;
        } else if (c >= 0x40 && c <= 0x7E) {
            // `begun` tells an empty list from a zero: ESC [ m has count 0, ESC [ 0 m has count 1,
            // and 1; gives 1 and 0.
            if (begun && count < MOST_PARAMETERS) {
                parameters[count++] = value;
            }
            carry_out(state, output, private_mode, c, parameters, count);
            return i + 1;
        }
    }
    // No final byte came, so nothing is carried out and the rest is dropped.
    return length;
}

void sequences_write(console_sequences* state, HANDLE output, const char* bytes, std::size_t length)
{
    std::size_t text = 0;
    for (std::size_t i = 0; i < length;) {
        if (bytes[i] != '\x1b') {
            ++i;
            continue;
        }
        // The text goes out before its sequence is carried out, so it keeps the colours and place
        // that held before it. In "ab", ESC [31m, "cd", "ab" is written first, sequence_at returns
        // 7, and "cd" follows in red.
        write_text(output, bytes + text, i - text);
        i = sequence_at(state, output, bytes, length, i);
        text = i;
    }
    write_text(output, bytes + text, length - text);
}
