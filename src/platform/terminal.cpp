#include "platform/terminal.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <sys/ioctl.h>
#include <unistd.h>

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
    int patch = 2; // pixels a braille dot stands for, across and down
};

adapter the_adapter;
volatile std::sig_atomic_t showing_picture = 0;

constexpr unsigned dot_bits[4][2] = {{0x01, 0x08}, {0x02, 0x10}, {0x04, 0x20}, {0x40, 0x80}};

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

static void restore_on_signal(int signal_number)
{
    // Only async-signal-safe calls here: write the reset and die of the signal.
    if (showing_picture != 0) {
        (void)!write(STDOUT_FILENO, restore_picture, sizeof restore_picture - 1);
    } else {
        (void)!write(STDOUT_FILENO, restore_text, sizeof restore_text - 1);
    }
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
}

static void measure_terminal()
{
    winsize size{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
        the_adapter.term_rows = size.ws_row;
        the_adapter.term_columns = size.ws_col;
        return;
    }
    the_adapter.term_rows = 25;
    the_adapter.term_columns = 80;
}

void video_start()
{
    if (isatty(STDOUT_FILENO) == 0) {
        return;
    }
    measure_terminal();
    std::signal(SIGINT, restore_on_signal);
    std::signal(SIGTERM, restore_on_signal);
    std::signal(SIGHUP, restore_on_signal);
}

void video_finish()
{
    if (!on_terminal()) {
        return;
    }
    std::fputs(restore_text, stdout);
    std::fflush(stdout);
}

static void choose_dot_size()
{
    bool fine = the_adapter.term_rows >= fine_rows && the_adapter.term_columns >= fine_columns;
    the_adapter.patch = fine ? 1 : 2;
}

void video_attach_terminal(int rows, int columns)
{
    bool attached = rows > 0 && columns > 0;
    the_adapter.term_rows = attached ? rows : 0;
    the_adapter.term_columns = attached ? columns : 0;
    choose_dot_size();
}

void bios_set_mode(std::uint8_t mode)
{
    if (the_adapter.mode == 4) {
        the_adapter.last_picture = the_adapter.screen;
    }
    the_adapter.mode = mode;
    std::memset(the_adapter.screen.pixels, 0, sizeof the_adapter.screen.pixels);
    the_adapter.screen.writes = 0;
    showing_picture = mode == 4 ? 1 : 0;
    if (!on_terminal()) {
        return;
    }
    if (isatty(STDOUT_FILENO) != 0) {
        measure_terminal(); // the window may have been resized since the last mode set
    }
    choose_dot_size();
    std::fputs("\x1b[0m\x1b[2J\x1b[H", stdout);
}

void bios_set_palette(std::uint8_t id, std::uint8_t value)
{
    if (id == 1) {
        the_adapter.palette = value & 1U;
    }
}

unsigned video_cell_mask(int cell_row, int cell_column)
{
    const int patch = the_adapter.patch;
    if (cell_row < 0 || cell_row >= SCREEN_ROWS / (4 * patch) || cell_column < 0 ||
        cell_column >= SCREEN_COLUMNS / (2 * patch)) {
        return 0;
    }
    unsigned mask = 0;
    for (int r = 0; r < 4 * patch; ++r) {
        for (int c = 0; c < 2 * patch; ++c) {
            if (the_adapter.screen.pixels[cell_row * 4 * patch + r][cell_column * 2 * patch + c] != 0) {
                mask |= dot_bits[r / patch][c / patch];
            }
        }
    }
    return mask;
}

// The ANSI foreground code of a colour index in the selected palette.
static int colour_code(std::uint8_t colour)
{
    static constexpr int palettes[2][4] = {{39, 32, 31, 33}, {39, 36, 35, 37}};
    return palettes[the_adapter.palette & 1U][colour & 3U];
}

// The colour a cell is shown in: that of the pixel just set, or of any lit
// pixel of the cell when the pixel just set was cleared.
static std::uint8_t cell_colour(int cell_row, int cell_column, std::uint8_t written)
{
    if (written != 0) {
        return written;
    }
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

static void show_cell(int cell_row, int cell_column, std::uint8_t written)
{
    if (cell_row >= the_adapter.term_rows || cell_column >= the_adapter.term_columns) {
        return;
    }
    unsigned mask = video_cell_mask(cell_row, cell_column);
    char glyph[4] = {' ', '\0', '\0', '\0'};
    if (mask != 0) {
        glyph[0] = '\xE2';
        glyph[1] = static_cast<char>(0xA0U | (mask >> 6));
        glyph[2] = static_cast<char>(0x80U | (mask & 0x3FU));
    }
    // Save and restore the cursor, so the console text goes on where it stood.
    std::fprintf(stdout,
                 "\x1b"
                 "7\x1b[%d;%dH\x1b[%dm%s\x1b[0m\x1b"
                 "8",
                 cell_row + 1, cell_column + 1, colour_code(cell_colour(cell_row, cell_column, written)),
                 glyph);
}

void bios_write_pixel(std::uint8_t colour, std::uint8_t page, std::uint16_t column, std::uint16_t row)
{
    (void)page;
    if (the_adapter.mode != 4 || row >= SCREEN_ROWS || column >= SCREEN_COLUMNS) {
        return;
    }
    std::uint8_t value = colour & 3U;
    the_adapter.screen.pixels[row][column] = value;
    ++the_adapter.screen.writes;
    if (on_terminal()) {
        show_cell(row / (4 * the_adapter.patch), column / (2 * the_adapter.patch), value);
    }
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
