/*
 * Builds block lists out of pool records for tests and walks them back into names, so that a test
 * can state a list as plain strings.
 */
#include "support/lists.h"

#include <cstring>
#include <gtest/gtest.h>

block* make_block(block_pool* pool, const char* name)
{
    block* record = new_block(pool);
    // Copying one byte less than the array leaves the zeroed record's last byte as the terminator,
    // so a longer name is cut.
    std::strncpy(record->name, name, sizeof record->name - 1);
    return record;
}

block* make_list(block_pool* pool, const std::vector<std::string>& names)
{
    block* first = nullptr;
    for (const std::string& name : names) {
        first = append_block(make_block(pool, name.c_str()), first);
    }
    return first;
}

std::vector<std::string> list_names(const block* first)
{
    std::vector<std::string> names;
    const block* previous = nullptr;
    for (const block* record = first; record != nullptr; record = record->next) {
        EXPECT_EQ(record->prev, previous) << "prev of " << record->name << " does not mirror next";
        names.emplace_back(record->name);
        previous = record;
        // Ends the walk when `next` runs in a circle, which would otherwise go on forever.
        if (names.size() > 100000) {
            ADD_FAILURE() << "the list does not end";
            break;
        }
    }
    return names;
}

std::vector<field_value> values(const std::vector<std::string>& texts)
{
    std::vector<field_value> out;
    for (const std::string& text : texts) {
        field_value given;
        EXPECT_TRUE(parse_field_value(text, &given)) << text;
        out.push_back(given);
    }
    return out;
}
