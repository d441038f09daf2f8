// Helpers for building and checking block lists in tests.
#pragma once

#include <string>
#include <vector>

#include "blocks/block.h"
#include "edits/edits.h"

// A pool for one test's records, released when it goes out of scope,
// however the test ends.
struct test_pool : block_pool {
    test_pool() : block_pool{} {}
    ~test_pool()
    {
        free_pool(this);
    }
    test_pool(const test_pool&) = delete;
    test_pool& operator=(const test_pool&) = delete;
};

// A zeroed record named `name`, from `pool`.
block* make_block(block_pool* pool, const char* name);

// A list of records with these names, in order, from `pool`.
block* make_list(block_pool* pool, const std::vector<std::string>& names);

// The names along `next`, after checking that every `prev` mirrors `next`
// and the first record's `prev` is null (a failure is reported to gtest).
std::vector<std::string> list_names(const block* first);

// The values of texts "name=value", as the commands take them (a text that
// is none is reported to gtest).
std::vector<field_value> values(const std::vector<std::string>& texts);

// A data file of MAIN with a left and a bottom part, then YARD, as the
// editor's tests start from.
inline const std::string EDITOR_TEST_LAYOUT =
    "MAIN  1234.50 FEET 1 40 0 1 0 0 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\r\n"
    "MAIN   500.00 METER 0 25 3 0 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\r\n"
    "MAIN   500.00 METER 0 25 3 0 0 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\r\n"
    "YARD   150.00 FEET 0 15 3 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\r\n";
