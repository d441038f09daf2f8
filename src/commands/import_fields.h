// What the CSV and JSON readers of `import` share: where a value came
// from, and the checks each value passes before it is stored in a record.
// For the import commands only.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "blocks/block.h"

// Where a value came from, for the messages.
struct origin {
    const char* input;
    long row;
    bool* sound; // set to false by every fault
};

// Writes "INPUT:ROW: column: message" on standard error and marks the
// input unsound.  This function can't fail.
void import_fault(const origin& at, const std::string& column, const std::string& message);

// Stores a name or unit (`field` 0 or 2) in `dest` (`size` bytes) when the
// data file can hold it as one word of its field; else a fault.
void import_word(const origin& at, int field, const std::string& text, char* dest, std::size_t size);

// Stores the length `text` when it is a finite number; else a fault.
void import_length(const origin& at, const std::string& text, float* dest);

// Stores integer `value` in column `field` (3 to 29) when it fits 16
// bits; else a fault.
void import_integer_value(const origin& at, int field, long long value, block* record);

// The same for an integer written as decimal text; a signalling column
// also takes CTC and ABS.
void import_integer_text(const origin& at, int field, const std::string& text, block* record);

// Stores the text of column `field` in `record` by its kind.
void import_text(const origin& at, int field, const std::string& text, block* record);

// Reads the rows of a CSV or JSON `text` into `records`, every fault
// written as `import_fault` writes it.  Returns false when any row (or the
// input as a whole) was refused.
bool import_csv(const std::string& text, const char* input, std::vector<block>* records);
bool import_json(const std::string& text, const char* input, std::vector<block>* records);
