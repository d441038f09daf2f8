// A record's values as words: the fields a form shows and a command line
// names, and each one's text.
#pragma once

#include <string>
#include <vector>

#include "blocks/block.h"

// The text of `record`'s column `field` as a form shows it and the
// commands take it: the length as the file writes it, the unit, a coded
// value's word (`field_word`), else the number.  This function can't
// fail, but for memory.
std::string field_text(const block* record, int field);

// The fields of a record's values, in the order a form shows them: the length, the unit and the
// tracks, the same list for every form.  This function can't fail, but
// for memory.
const std::vector<int>& value_fields();
