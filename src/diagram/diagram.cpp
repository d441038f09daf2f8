/*
 * Asks for a block name, finds its record and draws it with its structure parts, pixel by pixel,
 * through BIOS-style video calls. Control runs from display_block through draw_diagram and
 * draw_block down to draw_line, which plots each point. Graphics mode has to be set before the
 * drawing starts, and text mode comes back after Enter.
 */
#include "diagram/diagram.h"

#include <cstdio>
#include <cstdlib>

#include "dialogue/prompt.h"
#include "platform/terminal.h"

// The video services pass the low byte of a mode, colour or palette argument,
// as the BIOS registers AL, BH and BL took them.
static std::uint8_t low_byte(std::int16_t value)
{
    // Keeps bits 0 to 7 of the value, so 260 becomes 4 and -1 becomes 255.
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
    // The column goes before the row here, the reverse of this function's own parameters. A
    // negative coordinate turns into a large unsigned one: -1 is passed as 65535.
    bios_write_pixel(low_byte(colour), 1, static_cast<std::uint16_t>(column),
                     static_cast<std::uint16_t>(row));
}

void clear_screen()
{
    // Mode 2 is the BIOS 80-column text mode, so clearing also leaves graphics mode.
    set_video_mode(2);
}

// Adds to a 16-bit value, wrapping as the 16-bit registers did.
static std::int16_t add16(std::int16_t value, int by)
{
    return static_cast<std::int16_t>(value + by);
}

void draw_line(std::int16_t row1, std::int16_t column1, std::int16_t row2, std::int16_t column2,
               std::int16_t colour)
{
    auto drow = static_cast<std::int16_t>(std::abs(row2 - row1));
    auto dcol = static_cast<std::int16_t>(std::abs(column2 - column1));
    std::int16_t srow = row2 < row1 ? -1 : 1;
    std::int16_t scol = column2 < column1 ? -1 : 1;
    std::int16_t row = row1;
    std::int16_t column = column1;
    if (dcol > drow) {
        // The sign of err decides whether the row moves with the column. From (110, 100) to (85,
        // 150), drow is 25 and dcol 50, so err starts at 0 and the steps are 50 and -50: the row
        // moves on every other column, 25 times in all, and the last pixel is (85, 150).
        auto err = static_cast<std::int16_t>(2 * drow - dcol);
        auto inc_straight = static_cast<std::int16_t>(2 * drow);
        auto inc_diagonal = static_cast<std::int16_t>(2 * (drow - dcol));
        for (int i = 0; i <= dcol; ++i) {
            plot_pixel(row, column, colour);
            column = add16(column, scol);
            if (err < 0) {
                err = add16(err, inc_straight);
            } else {
                row = add16(row, srow);
                err = add16(err, inc_diagonal);
            }
        }
        return;
    }
    auto err = static_cast<std::int16_t>(2 * dcol - drow);
    auto inc_straight = static_cast<std::int16_t>(2 * dcol);
    auto inc_diagonal = static_cast<std::int16_t>(2 * (dcol - drow));
    for (int i = 0; i <= drow; ++i) {
        plot_pixel(row, column, colour);
        row = add16(row, srow);
        if (err < 0) {
            err = add16(err, inc_straight);
        } else {
            column = add16(column, scol);
            err = add16(err, inc_diagonal);
        }
    }
}

int draw_block(const block* record, std::int16_t row, std::int16_t column, std::int16_t colour)
{
    if (record == nullptr) {
        return 0;
    }
    const std::int16_t r = row;
    const std::int16_t c = column;
    draw_line(r, c, r, add16(c, 100), colour);
    // Rows grow downwards, so r - 25 is the upper end: at row 110 the cross track runs from row 85
    // to row 135.
    if (record->cross.exists != 0) {
        draw_line(add16(r, -25), add16(c, 50), add16(r, 25), add16(c, 50), colour);
    }
    if (record->left_to_top.exists != 0) {
        draw_line(r, c, add16(r, -25), add16(c, 50), colour);
    }
    if (record->left_to_bottom.exists != 0) {
        draw_line(r, c, add16(r, 25), add16(c, 50), colour);
    }
    if (record->right_to_top.exists != 0) {
        draw_line(r, add16(c, 100), add16(r, -25), add16(c, 50), colour);
    }
    if (record->right_to_bottom.exists != 0) {
        draw_line(r, add16(c, 100), add16(r, 25), add16(c, 50), colour);
    }
    return 1;
}

// Draws the next record named `name` after `previous`, when the side's flag
// is set and such a record is there.  Returns the record drawn, or null.
static const block* draw_part(std::int16_t flag, const char* name, const block* previous, std::int16_t row,
                              std::int16_t column)
{
    // A clear flag hands back the same record, so the next side searches from where this one would
    // have. A null record stays null, which skips the sides that follow.
    if (flag == 0 || previous == nullptr) {
        return previous;
    }
    // The search starts behind the record drawn last, so no record is drawn twice. When none is
    // found, draw_block draws nothing and the null returned ends the later sides.
    const block* part = find_block(name, previous->next);
    draw_block(part, row, column, 1);
    return part;
}

void draw_diagram(const block* found)
{
    draw_block(found, 110, 100, 1);
    const char* name = found->name;
    const block* previous = found;
    // The parts share the block's name, so only their order in the list tells them apart. With the
    // left and top flags set, the first following record of that name is drawn at the left and the
    // second at the top. Reordering these calls would put parts on the wrong sides.
    previous = draw_part(found->left_part, name, previous, 110, 0);
    previous = draw_part(found->right_part, name, previous, 110, 200);
    previous = draw_part(found->top_part, name, previous, 60, 100);
    draw_part(found->bottom_part, name, previous, 160, 100);
}

void display_block(block* first)
{
    char name[12];
    clear_screen();
    if (read_word("Enter a block name: ", name, 12) == 0) {
        return;
    }
    const block* found = find_block(name, first);
    if (found == nullptr) {
        std::fputs("\n\aError: Block not found.\n", stdout);
        wait_for_enter();
        return;
    }
    set_video_mode(4);
    set_palette(1, 0);
    std::fputs("\nLine diagram of block -> ", stdout);
    put_shown(name);
    std::fputc('\n', stdout);
    // The heading goes both to standard output and to video_keep_text, so a change to its wording
    // has to be made in both places.
    video_keep_text("\nLine diagram of block -> ");
    video_keep_text(name);
    video_keep_text("\n");
    draw_diagram(found);
    video_keep_text(PAUSE_TEXT);
    wait_for_enter();
    clear_screen();
}
