#include "screen/screen.h"

#include "platform/terminal.h"

// The video services pass the low byte of a mode, colour or palette argument,
// as the BIOS registers AL, BH and BL took them.
static std::uint8_t low_byte(std::int16_t value)
{
    return static_cast<std::uint8_t>(static_cast<std::uint16_t>(value) & 0xFFU);
}

void set_video_mode(std::int16_t mode)
{
    bios_set_mode(low_byte(mode));
}

void set_palette(std::int16_t id, std::int16_t value)
{
    bios_set_palette(low_byte(id), low_byte(value));
}

void plot_pixel(std::int16_t row, std::int16_t column, std::int16_t colour)
{
    bios_write_pixel(low_byte(colour), 1, static_cast<std::uint16_t>(column),
                     static_cast<std::uint16_t>(row));
}

void show_screen()
{
    video_show();
}

void clear_screen()
{
    set_video_mode(2);
}
