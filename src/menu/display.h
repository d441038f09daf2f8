// The Display choice of the menu: asks for a block and shows its diagram.
#pragma once

#include "blocks/block.h"

// Asks for a block's name, and shows the block and the structure parts that
// follow it in the list in graphics mode until Enter is pressed, then clears
// the screen back to text mode.  A name no record has gets a message and the
// pause, in text mode.  Changes nothing in the list.  Once input has ended it
// returns without drawing.
void display_block(block* first);
