// Outputs compared byte for byte with files reviewed once, in tests/golden/.
// Where an output changes on purpose, running the tests with
// RAILBLOCKS_UPDATE_GOLDEN=1 writes the new files there instead, for review
// in the diff before they are committed.
#pragma once

#include <string>

// True when the tests are to write the files rather than compare with them.
// This function can't fail.
bool golden_update();

// The bytes of tests/golden/`name`, or "" when there is no such file.
std::string golden_text(const std::string& name);

// Checks `actual` against tests/golden/`name` (a difference is reported to
// gtest, with the way to write the file anew), or, when updating, writes it.
void expect_golden(const std::string& name, const std::string& actual);
