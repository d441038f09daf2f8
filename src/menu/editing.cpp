/*
 * Runs the dialogues that add records to the linked list of blocks and remove them. Installing
 * takes a record from the pool, fills it from the answers and appends it, then makes one more
 * record for each side answered yes, with the block's name and a flag pointing back. Deleting
 * relies on that shared name to take out a block together with its parts. Both dialogues can
 * change the head of the list, so the caller must keep the record they return.
 */
#include "menu/editing.h"

#include <cstdio>
#include <cstring>

#include "blocks/rules.h"
#include "dialogue/prompt.h"
#include "screen/screen.h"

void enter_side_track(const char* prompt, std::int16_t* exists, std::int16_t* signal, std::int16_t* speed,
                      std::int16_t* direction)
{
    *exists = static_cast<std::int16_t>(read_choice(prompt, 'Y', 'N'));
    // The first letter offered to read_choice is stored as 1 and the second as 0, so 0 here means
    // the answer N.
    if (*exists == 0) {
        *signal = 0;
        *speed = 0;
        *direction = 0;
        return;
    }
    *signal = static_cast<std::int16_t>(read_choice("CTC or ABS system on track (C/A): ", 'C', 'A'));
    *speed = read_int("Speed restriction on track (5 to 60 mph): ", SPEED_LOW, SPEED_HIGH);
    *direction = 0;
    // Signal 0 is the answer A, so a direction is asked only under ABS; under CTC it keeps the 0
    // stored just above.
    if (*signal == 0) {
        *direction = read_int("Direction of track in ABS system (1 = Top to bottom\n"
                              " \t\t\t\t  2 = Bottom to top\n"
                              " \t\t\t\t  3 = Both directions): ",
                              DIRECTION_LOW, DIRECTION_HIGH);
    }
}

static void enter_side(const char* prompt, side_track* side)
{
    enter_side_track(prompt, &side->exists, &side->signal, &side->speed, &side->direction);
}

void enter_track_data(block* record)
{
    if (record == nullptr) {
        return;
    }
    record->length = read_real("Length of block (100.0 to 10000.0): ", LENGTH_LOW, LENGTH_HIGH);
    read_unit("Unit of length (M = Meter or F = Feet): ", record->unit);
    record->through_signal =
        static_cast<std::int16_t>(read_choice("CTC or ABS system for through track (C/A): ", 'C', 'A'));
    record->through_speed =
        read_int("Speed restriction on through track (5 to 60 mph): ", SPEED_LOW, SPEED_HIGH);
    // Stored before the test, so a CTC track ends with 0 whatever the field held before.
    record->through_direction = 0;
    if (record->through_signal == 0) {
        record->through_direction = read_int("Direction of track in ABS system (1 = Left to right\n"
                                             " \t\t\t\t  2 = Right to left\n"
                                             " \t\t\t\t  3 = Both directions): ",
                                             DIRECTION_LOW, DIRECTION_HIGH);
    }
    enter_side("\nCross track exists (Y/N): ", &record->cross);
    enter_side("\nTurnout from left to top exists (Y/N): ", &record->left_to_top);
    enter_side("\nTurnout from right to top exists (Y/N): ", &record->right_to_top);
    enter_side("\nTurnout from left to bottom exists (Y/N): ", &record->left_to_bottom);
    enter_side("\nTurnout from right to bottom exists (Y/N): ", &record->right_to_bottom);
}

block* add_structure_part(const char* title, const block* block_record, block* first, block_pool* pool)
{
    // Tested before a record is taken from the pool: once input ends, the remaining sides in
    // install_block add nothing.
    if (input_ended() != 0) {
        return nullptr;
    }
    clear_screen();
    std::fprintf(stdout, "%s\n", title);
    put_shown(block_record->name);
    std::fputc('\n', stdout);
    block* record = new_block(pool);
    if (record == nullptr) {
        std::fputs(OUT_OF_MEMORY_TEXT, stdout);
        wait_for_enter(); // so the message stands until the next screen clears it
        return nullptr;
    }
    // The whole array is copied, terminator included. delete_block finds the parts by this name,
    // so a part named otherwise would stay behind in the list.
    std::memcpy(record->name, block_record->name, sizeof record->name);
    // enter_track_data leaves these four flags alone, so they are cleared here; add_side later
    // sets the one that points back.
    record->left_part = 0;
    record->right_part = 0;
    record->top_part = 0;
    record->bottom_part = 0;
    enter_track_data(record);
    // The result can be dropped because the list already holds the block, so appending a part
    // leaves its head as it was.
    append_block(record, first);
    return record;
}

// A part's flag that points back at its block.
using back_flag = std::int16_t block::*;

// Adds the structure part of one side when the block's `flag` for it is
// set, and sets the part's flag `back` that points back at the block.
static void add_side(std::int16_t flag, const char* title, const block* block_record, block* first,
                     block_pool* pool, back_flag back)
{
    if (flag != 1) {
        return;
    }
    block* part = add_structure_part(title, block_record, first, pool);
    if (part != nullptr) {
        part->*back = 1;
    }
}

block* install_block(block* first, block_pool* pool)
{
    block* record = new_block(pool);
    if (record == nullptr) {
        std::fputs(OUT_OF_MEMORY_TEXT, stdout);
        wait_for_enter(); // so the message stands until the menu clears it
        return first;
    }
    clear_screen();
    if (read_word("\nEnter a block name: ", record->name, 12) == 0) {
        release_block(pool, record); // input ended before the block had a name
        return first;
    }
    enter_track_data(record);
    record->left_part =
        static_cast<std::int16_t>(read_choice("\nLeft structure part of block (Y/N): ", 'Y', 'N'));
    record->right_part =
        static_cast<std::int16_t>(read_choice("\nRight structure part of block (Y/N): ", 'Y', 'N'));
    record->top_part =
        static_cast<std::int16_t>(read_choice("\nTop structure part of block (Y/N): ", 'Y', 'N'));
    record->bottom_part =
        static_cast<std::int16_t>(read_choice("\nBottom structure part of block (Y/N): ", 'Y', 'N'));
    // The block goes in before its parts, so it precedes them in the list. The new head is kept
    // because an empty list starts with this record.
    first = append_block(record, first);
    // The back flag names the opposite side: a left part has the block on its right, so its
    // right_part becomes 1.
    add_side(record->left_part, "Data entry to the Left Structure of", record, first, pool,
             &block::right_part);
    add_side(record->right_part, "Data entry to the Right Structure of", record, first, pool,
             &block::left_part);
    add_side(record->top_part, "Data entry to the Top Structure of", record, first, pool,
             &block::bottom_part);
    add_side(record->bottom_part, "Data entry to the Bottom Structure of", record, first, pool,
             &block::top_part);
    return first;
}

// Unlinks `record` from the list that starts at `*first` and gives it back
// to `pool`.
// Returns the record from which the search for the next one resumes: the one
// that took its place, or its predecessor when it was the last.
static block* remove_record(block* record, block** first, block_pool* pool)
{
    // Worked out while the links may still be read, before the record goes back to the pool. In a
    // list A, B, C, removing B resumes at C, removing C resumes at B, and removing a sole record
    // gives null.
    block* resume = record->next != nullptr ? record->next : record->prev;
    // A record with no predecessor is the head, so the caller's `*first` moves to the next one, or
    // to null when none follows.
    if (record->prev != nullptr) {
        record->prev->next = record->next;
    } else {
        *first = record->next;
    }
    if (record->next != nullptr) {
        record->next->prev = record->prev;
    }
    release_block(pool, record);
    return resume;
}

block* delete_block(block* first, block_pool* pool)
{
    char name[12];
    clear_screen();
    if (read_word("Enter name of block to be deleted: ", name, 12) == 0) {
        return first;
    }
    block* record = find_block(name, first);
    if (record == nullptr) {
        std::fputs("\aError: Block not found.\n", stdout);
        wait_for_enter();
        return first;
    }
    // Resuming beside the removed record saves searching again from the head. With names A, B, B
    // and B to delete, the first removal resumes at the second B, and the next at A, from where no
    // B is found and the loop ends.
    while (record != nullptr) {
        block* resume = remove_record(record, &first, pool);
        record = find_block(name, resume);
    }
    return first;
}
