// Helpers for building and checking block lists in tests.
#pragma once

#include <string>
#include <vector>

#include "blocks/block.h"

// A zeroed record named `name`, owned by the caller.
block* make_block(const char* name);

// A list of records with these names, in order; the caller owns it.
block* make_list(const std::vector<std::string>& names);

// The names along `next`, after checking that every `prev` mirrors `next`
// and the first record's `prev` is null (a failure is reported to gtest).
std::vector<std::string> list_names(const block* first);
