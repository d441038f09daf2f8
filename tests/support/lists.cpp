#include "support/lists.h"

#include <cstring>
#include <gtest/gtest.h>

block* make_block(const char* name)
{
    block* record = new block();
    std::strncpy(record->name, name, sizeof record->name - 1);
    return record;
}

block* make_list(const std::vector<std::string>& names)
{
    block* first = nullptr;
    for (const std::string& name : names) {
        first = append_block(make_block(name.c_str()), first);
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
        if (names.size() > 100000) {
            ADD_FAILURE() << "the list does not end";
            break;
        }
    }
    return names;
}
