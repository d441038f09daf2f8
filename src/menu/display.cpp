/*
 * Asks for a name, finds a record bearing it and draws the diagram from that record on.
 */
#include "menu/display.h"

#include <cstdio>

#include "diagram/diagram.h"
#include "dialogue/prompt.h"
#include "platform/terminal.h"
#include "screen/screen.h"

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
    // The mode changes only once a record is found, so both early returns above leave the screen
    // in text mode.
    set_video_mode(4);
    set_palette(1, 0);
    std::fputs("\nLine diagram of block -> ", stdout);
    put_shown(name);
    std::fputc('\n', stdout);
    video_keep_text("\nLine diagram of block -> ");
    video_keep_text(name);
    video_keep_text("\n");
    draw_diagram(found);
    show_screen();
    video_keep_text(PAUSE_TEXT);
    wait_for_enter();
    clear_screen();
}
