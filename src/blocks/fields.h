// The 30 fields of a record as the data file and the exchange formats
// name them: their names, and the 27 integers by column number.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "blocks/block.h"

// Fields a record has: name, length, unit and 27 integers.
inline constexpr int FIELD_COUNT = 30;

// The columns of the name, the length and the unit, and of the first
// integer, the through track's signalling, after which only integers follow.
inline constexpr int NAME_FIELD = 0;
inline constexpr int LENGTH_FIELD = 1;
inline constexpr int UNIT_FIELD = 2;
inline constexpr int FIRST_INTEGER_FIELD = 3;

// The field names of the data file's columns, in order ("name", "length",
// "unit", "through_signal", ..., "right_to_bottom_direction").  This
// function can't fail.
const char* field_name(int field);

// The field names of the columns, in order.  This function can't fail, but
// for memory.
std::vector<std::string> field_names();

// The column whose name is `name`, or -1.  This function can't fail.
int field_of_name(std::string_view name);

// The 27 integers of a record in column order, and the way to set them all:
// the fast paths of the data file's reader and writer.  These functions
// can't fail.
inline constexpr int INTEGER_COUNT = FIELD_COUNT - FIRST_INTEGER_FIELD;
void record_integers(const block* record, std::int16_t values[INTEGER_COUNT]);
void set_record_integers(block* record, const std::int16_t values[INTEGER_COUNT]);

// The integers stand in two runs in a record (fields.cpp asserts it): the
// through track's three before the links, and the other 24 after them.
inline constexpr int THROUGH_INTEGERS = 3;

// Where the integer of column `field` (3 to 29) is kept in a record.  This
// function can't fail.
constexpr std::size_t integer_offset(int field)
{
    auto index = static_cast<std::size_t>(field - FIRST_INTEGER_FIELD);
    return index < THROUGH_INTEGERS
               ? offsetof(block, through_signal) + index * sizeof(std::int16_t)
               : offsetof(block, left_part) + (index - THROUGH_INTEGERS) * sizeof(std::int16_t);
}

// The 16-bit integer of column `field` (3 to 29) of `record`, and the way to
// set it; inline, as the checks of a large file read millions.  These
// functions can't fail.
inline std::int16_t record_integer(const block* record, int field)
{
    std::int16_t value = 0;
    std::memcpy(&value, reinterpret_cast<const unsigned char*>(record) + integer_offset(field), sizeof value);
    return value;
}

inline void set_record_integer(block* record, int field, std::int16_t value)
{
    std::memcpy(reinterpret_cast<unsigned char*>(record) + integer_offset(field), &value, sizeof value);
}
