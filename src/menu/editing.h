// Block editing: the dialogues that describe a record's track, install a
// block with its structure parts, and delete a block with them.
#pragma once

#include <cstdint>

#include "blocks/block.h"

// Asks one side track's questions: `prompt` (yes or no) and, when it exists,
// its signalling, its speed and, under ABS, its direction.  Writes all four
// fields; an absent side track gets 0 in each.  This function can't fail.
void enter_side_track(const char* prompt, std::int16_t* exists, std::int16_t* signal, std::int16_t* speed,
                      std::int16_t* direction);

// Asks for a record's length, unit, through track and five side tracks and
// stores them; the name, the links and the four structure-part flags are not
// touched.  Null does nothing.  This function can't fail.
void enter_track_data(block* record);

// Clears the screen, shows `title` and the block's name, and asks the track
// data of one structure part, which it appends to the list that starts at
// `first` (the block is already in it).  The part gets the block's name and
// its four side flags 0, and comes from `pool`, the list's pool.  Returns
// the part, which the list holds, or null when no memory was left for it
// (the message has been written) or standard input has ended.
block* add_structure_part(const char* title, const block* block_record, block* first, block_pool* pool);

// The installation dialogue: asks a new block's name, track data and four
// side questions, appends it and then one structure part per side answered
// 'Y', in the order left, right, top, bottom, each with its flag pointing
// back at the block; the records come from `pool`, the list's pool.
// Returns the list's first record.  When no memory is left for the block,
// or input ends before the block is named, the list is unchanged.
block* install_block(block* first, block_pool* pool);

// The deletion dialogue: asks a name and removes every record of that name
// (a block, its structure parts and any block of the same name), or says the
// name was not found and pauses; the records go back to `pool`, the list's
// pool.  Returns the list's first record (null when the list became empty).
// Once input has ended it returns `first` at once.
block* delete_block(block* first, block_pool* pool);
