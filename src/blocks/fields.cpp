#include "blocks/fields.h"

#include <string_view>

#include <cstddef>
#include <cstring>
#include <iterator>

// Where each of the 27 integer columns is kept in a record.
static constexpr std::size_t integer_columns[27] = {
    offsetof(block, through_signal),
    offsetof(block, through_speed),
    offsetof(block, through_direction),
    offsetof(block, left_part),
    offsetof(block, right_part),
    offsetof(block, top_part),
    offsetof(block, bottom_part),
    offsetof(block, cross.exists),
    offsetof(block, cross.signal),
    offsetof(block, cross.speed),
    offsetof(block, cross.direction),
    offsetof(block, left_to_top.exists),
    offsetof(block, left_to_top.signal),
    offsetof(block, left_to_top.speed),
    offsetof(block, left_to_top.direction),
    offsetof(block, right_to_top.exists),
    offsetof(block, right_to_top.signal),
    offsetof(block, right_to_top.speed),
    offsetof(block, right_to_top.direction),
    offsetof(block, left_to_bottom.exists),
    offsetof(block, left_to_bottom.signal),
    offsetof(block, left_to_bottom.speed),
    offsetof(block, left_to_bottom.direction),
    offsetof(block, right_to_bottom.exists),
    offsetof(block, right_to_bottom.signal),
    offsetof(block, right_to_bottom.speed),
    offsetof(block, right_to_bottom.direction),
};

static_assert(offsetof(block, through_direction) - offsetof(block, through_signal) == 4 &&
                  offsetof(block, right_to_bottom.direction) - offsetof(block, left_part) == 46,
              "the integers stand in two runs: the through track, then the parts and side tracks");

// The integers stand in two runs, the through track's three before the links
// and the other 24 after them.
static constexpr int first_run = 3;

void record_integers(const block* record, std::int16_t values[INTEGER_COUNT])
{
    std::memcpy(values, &record->through_signal, first_run * sizeof values[0]);
    std::memcpy(values + first_run, &record->left_part, (INTEGER_COUNT - first_run) * sizeof values[0]);
}

void set_record_integers(block* record, const std::int16_t values[INTEGER_COUNT])
{
    std::memcpy(&record->through_signal, values, first_run * sizeof values[0]);
    std::memcpy(&record->left_part, values + first_run, (INTEGER_COUNT - first_run) * sizeof values[0]);
}

std::int16_t record_integer(const block* record, int field)
{
    std::int16_t value = 0;
    std::memcpy(&value, reinterpret_cast<const unsigned char*>(record) + integer_columns[field - 3],
                sizeof value);
    return value;
}

void set_record_integer(block* record, int field, std::int16_t value)
{
    std::memcpy(reinterpret_cast<unsigned char*>(record) + integer_columns[field - 3], &value, sizeof value);
}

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
    return field >= 0 && field < FIELD_COUNT ? column_names[field] : "end of line";
}

int field_of_name(std::string_view name)
{
    // Measured once, so that a name of another length is passed over at a glance (an import asks a row's
    // every key).
    static const std::vector<std::string_view> names(std::begin(column_names), std::end(column_names));
    for (int field = 0; field < FIELD_COUNT; ++field) {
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
