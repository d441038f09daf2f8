/*
 * Maps column numbers to field names and back, and copies a record's integers to and from a flat
 * array. One table, indexed by column number, serves the lookups in both directions, so they can't
 * disagree. The copies rest on the record's memory layout, which is checked at compile time.
 */
#include "blocks/fields.h"

#include <string_view>

#include <cstddef>
#include <cstring>
#include <iterator>

// Checks both ends of the first run and the starts and end of the second. Column 22, for example,
// is index 19, so 16 integers or 32 bytes past `left_part`: four flags (8 bytes) and three side
// tracks (24).
static_assert(integer_offset(5) == offsetof(block, through_direction) &&
                  integer_offset(6) == offsetof(block, left_part) &&
                  integer_offset(10) == offsetof(block, cross.exists) &&
                  integer_offset(22) == offsetof(block, left_to_bottom.exists) &&
                  integer_offset(29) == offsetof(block, right_to_bottom.direction),
              "the integers stand in two runs: the through track, then the parts and side tracks");

void record_integers(const block* record, std::int16_t values[INTEGER_COUNT])
{
    std::memcpy(values, &record->through_signal, THROUGH_INTEGERS * sizeof values[0]);
    std::memcpy(values + THROUGH_INTEGERS, &record->left_part,
                (INTEGER_COUNT - THROUGH_INTEGERS) * sizeof values[0]);
}

// Leaves name, length, unit and both links alone, so a record already in a list stays linked.
void set_record_integers(block* record, const std::int16_t values[INTEGER_COUNT])
{
    std::memcpy(&record->through_signal, values, THROUGH_INTEGERS * sizeof values[0]);
    std::memcpy(&record->left_part, values + THROUGH_INTEGERS,
                (INTEGER_COUNT - THROUGH_INTEGERS) * sizeof values[0]);
}

// Order is the column number. A name left out would still compile, leaving a null pointer at the
// end.
static const char* const column_names[FIELD_COUNT] = {
    "name",
    "length",
    "unit",
    "through_signal",
    "through_speed",
    "through_direction",
    "left_part",
    "right_part",
    "top_part",
    "bottom_part",
    "cross_exists",
    "cross_signal",
    "cross_speed",
    "cross_direction",
    "left_to_top_exists",
    "left_to_top_signal",
    "left_to_top_speed",
    "left_to_top_direction",
    "right_to_top_exists",
    "right_to_top_signal",
    "right_to_top_speed",
    "right_to_top_direction",
    "left_to_bottom_exists",
    "left_to_bottom_signal",
    "left_to_bottom_speed",
    "left_to_bottom_direction",
    "right_to_bottom_exists",
    "right_to_bottom_signal",
    "right_to_bottom_speed",
    "right_to_bottom_direction",
};

const char* field_name(int field)
{
    // Column 30, one past the last, gives "end of line", as does a negative one; the result is
    // never null.
    return field >= 0 && field < FIELD_COUNT ? column_names[field] : "end of line";
}

int field_of_name(std::string_view name)
{
    // Measured once, so that a name of another length is passed over at a glance (an import asks a row's
    // every key).
    static const std::vector<std::string_view> names(std::begin(column_names), std::end(column_names));
    for (int field = 0; field < FIELD_COUNT; ++field) {
        // The match is exact, case included: "unit" gives 2, "Unit" gives -1.
        if (name == names[static_cast<std::size_t>(field)]) {
            return field;
        }
    }
    return -1;
}

std::vector<std::string> field_names()
{
    return {std::begin(column_names), std::end(column_names)};
}
