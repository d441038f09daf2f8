#include "platform/terminal.h"

#include <csignal>
#include <cstdio>
#include <cstring>

#include "platform/console.h"
#include "text/convert.h"

namespace {

// What the adapter and the monitor hold; the one piece of state the stand-in
// keeps, as the hardware did.
struct adapter {
    std::uint8_t mode = 2;
    std::uint8_t palette = 0;
    video_frame screen{};
    video_frame last_picture{};
    int term_rows = 0; // 0: standard output is not drawn on as a terminal
    int term_columns = 0;
    int patch = 2;           // pixels a braille dot stands for, across and down
    bool ascii_only = false; // the terminal's character set is not UTF-8
    // Console text written while graphics mode is on, which the adapter drew
    // into its screen: kept so that a redraw shows it again.
    char text[512] = {};
    std::size_t text_length = 0;
};

// A whole picture as one write, built where a signal handler may build it.
struct frame_buffer {
    char bytes[1 << 18];
    std::size_t length;
};

adapter the_adapter;
frame_buffer the_frame;
volatile std::sig_atomic_t showing_picture = 0;

// A terminal of 160 x 50 cells or more shows one dot a pixel.
constexpr int fine_rows = SCREEN_ROWS / 4;
constexpr int fine_columns = SCREEN_COLUMNS / 2;

} // namespace

static bool on_terminal()
{
    return the_adapter.term_rows > 0;
}

static const char restore_text[] = "\x1b[0m\x1b[?25h";
static const char restore_picture[] = "\x1b[0m\x1b[?25h\x1b[2J\x1b[H";

static void measure_terminal()
{
    if (!console_size(&the_adapter.term_rows, &the_adapter.term_columns)) {
        the_adapter.term_rows = 25;
        the_adapter.term_columns = 80;
    }
}

static void redraw_picture();
static void choose_dot_size();

void video_restore_now()
{
    if (showing_picture != 0) {
        console_write(restore_picture, sizeof restore_picture - 1);
    } else {
        console_write(restore_text, sizeof restore_text - 1);
    }
}

void video_redraw_now()
{
    measure_terminal();
    if (showing_picture != 0) {
        choose_dot_size();
        redraw_picture();
    }
}

void video_start()
{
    console_on_events(video_restore_now, video_redraw_now);
    if (!console_is_terminal()) {
        return;
    }
    measure_terminal();
    the_adapter.ascii_only = !console_takes_utf8();
    console_watch();
}

void video_finish()
{
    if (!on_terminal()) {
        return;
    }
    std::fflush(stdout);
    console_write(restore_text, sizeof restore_text - 1);
    console_finish();
}

static void choose_dot_size()
{
    bool fine = the_adapter.term_rows >= fine_rows && the_adapter.term_columns >= fine_columns;
    the_adapter.patch = fine ? 1 : 2;
}

void video_attach_terminal(int rows, int columns, bool ascii_only)
{
    bool attached = rows > 0 && columns > 0;
    the_adapter.term_rows = attached ? rows : 0;
    the_adapter.term_columns = attached ? columns : 0;
    the_adapter.ascii_only = ascii_only;
    choose_dot_size();
}

void video_keep_text(const char* text)
{
    if (the_adapter.mode != 4) {
        return;
    }
    for (const char* p = text; *p != '\0' && the_adapter.text_length < sizeof the_adapter.text - 1;) {
        the_adapter.text[the_adapter.text_length++] = next_shown(&p, "\n");
    }
}

void bios_set_mode(std::uint8_t mode)
{
    if (the_adapter.mode == 4) {
        the_adapter.last_picture = the_adapter.screen;
    }
    the_adapter.mode = mode;
    the_adapter.text_length = 0;
    std::memset(the_adapter.screen.pixels, 0, sizeof the_adapter.screen.pixels);
    the_adapter.screen.writes = 0;
    showing_picture = mode == 4 ? 1 : 0;
    if (!on_terminal()) {
        return;
    }
    if (console_is_terminal()) {
        measure_terminal(); // the window may have been resized since the last mode set
    }
    choose_dot_size();
    // Through the console, which carries the sequences out where the terminal would show them as text.
    static const char clear[] = "\x1b[0m\x1b[2J\x1b[H";
    std::fflush(stdout);
    console_write(clear, sizeof clear - 1);
}

void bios_set_palette(std::uint8_t id, std::uint8_t value)
{
    if (id == 1) {
        the_adapter.palette = value & 1U;
    }
}

unsigned video_cell_mask(int cell_row, int cell_column)
{
    return frame_cell_mask(&the_adapter.screen, cell_row, cell_column, the_adapter.patch);
}

// The ANSI foreground code of a colour index in the selected palette.
static int colour_code(std::uint8_t colour)
{
    static constexpr int palettes[2][4] = {{39, 32, 31, 33}, {39, 36, 35, 37}};
    return palettes[the_adapter.palette & 1U][colour & 3U];
}

// The colour a cell is shown in: that of its first lit pixel.
static std::uint8_t cell_colour(int cell_row, int cell_column)
{
    const int patch = the_adapter.patch;
    for (int r = 0; r < 4 * patch; ++r) {
        for (int c = 0; c < 2 * patch; ++c) {
            std::uint8_t pixel =
                the_adapter.screen.pixels[cell_row * 4 * patch + r][cell_column * 2 * patch + c];
            if (pixel != 0) {
                return pixel;
            }
        }
    }
    return 0;
}

// ---- redrawing from a signal handler: no stdio, no allocation -------------

static void frame_put(const char* bytes, std::size_t length)
{
    if (the_frame.length + length > sizeof the_frame.bytes) {
        return;
    }
    std::memcpy(the_frame.bytes + the_frame.length, bytes, length);
    the_frame.length += length;
}

static void frame_put_text(const char* text)
{
    frame_put(text, std::strlen(text));
}

static void frame_put_number(int value)
{
    char digits[12];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value > 0);
    while (count > 0) {
        frame_put(&digits[--count], 1);
    }
}

static void frame_put_cell(int cell_row, int cell_column, unsigned mask)
{
    frame_put_text("\x1b[");
    frame_put_number(cell_row + 1);
    frame_put_text(";");
    frame_put_number(cell_column + 1);
    frame_put_text("H\x1b[");
    frame_put_number(colour_code(cell_colour(cell_row, cell_column)));
    frame_put_text("m");
    char glyph[4] = {};
    frame_put(glyph, cell_glyph(mask, the_adapter.ascii_only, glyph));
    frame_put_text("\x1b[0m");
}

// Shows the whole graphics screen, its console text first, in one write:
// when the program shows it, and again after the program was stopped and
// continued, or the window resized.
static void redraw_picture()
{
    the_frame.length = 0;
    frame_put_text("\x1b[0m\x1b[2J\x1b[H");
    frame_put(the_adapter.text, the_adapter.text_length);
    frame_put_text("\x1b"
                   "7");
    const int patch = the_adapter.patch;
    for (int row = 0; row < SCREEN_ROWS / (4 * patch) && row < the_adapter.term_rows; ++row) {
        for (int column = 0; column < SCREEN_COLUMNS / (2 * patch) && column < the_adapter.term_columns;
             ++column) {
            unsigned mask = video_cell_mask(row, column);
            if (mask != 0) {
                frame_put_cell(row, column, mask);
            }
        }
    }
    frame_put_text("\x1b"
                   "8");
    console_write(the_frame.bytes, the_frame.length);
}

void bios_write_pixel(std::uint8_t colour, std::uint8_t page, std::uint16_t column, std::uint16_t row)
{
    (void)page;
    if (the_adapter.mode != 4 || row >= SCREEN_ROWS || column >= SCREEN_COLUMNS) {
        return;
    }
    put_pixel(&the_adapter.screen, row, column, colour);
}

void video_show()
{
    if (!on_terminal() || showing_picture == 0) {
        return;
    }
    std::fflush(stdout);
    redraw_picture();
}

std::uint8_t video_mode()
{
    return the_adapter.mode;
}

std::uint8_t video_palette()
{
    return the_adapter.palette;
}

const video_frame* video_screen()
{
    return &the_adapter.screen;
}

const video_frame* video_last_picture()
{
    return &the_adapter.last_picture;
}
