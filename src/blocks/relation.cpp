#include "blocks/relation.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>

#include "blocks/fields.h"

static const char* const side_names[SIDE_COUNT] = {"left", "right", "top", "bottom"};

const char* side_name(int side)
{
    return side >= 0 && side < SIDE_COUNT ? side_names[side] : "?";
}

int side_of_name(const char* name)
{
    for (int side = 0; side < SIDE_COUNT; ++side) {
        if (std::strcmp(name, side_names[side]) == 0) {
            return side;
        }
    }
    return -1;
}

std::int16_t side_flag(const block* record, int side)
{
    return record_integer(record, side_flag_field(side));
}

void set_side_flag(block* record, int side, std::int16_t value)
{
    set_record_integer(record, side_flag_field(side), value);
}

std::vector<record_role> roles_of(const block* first)
{
    std::vector<record_role> roles;
    // The places of each name, in list order, so that "the next record of
    // this name after that one" is a binary search, not a walk of the list.
    std::unordered_map<std::string, std::vector<long>> places;
    for (const block* r = first; r != nullptr; r = r->next) {
        places[r->name].push_back(static_cast<long>(roles.size()));
        roles.push_back({r, -1, nullptr, -1, -1, {-1, -1, -1, -1}});
    }
    std::vector<bool> taken(roles.size(), false);
    for (std::size_t i = 0; i < roles.size(); ++i) {
        if (taken[i]) {
            continue;
        }
        const block* owner = roles[i].record;
        const std::vector<long>& same_name = places[owner->name];
        long previous = static_cast<long>(i);
        for (int side = 0; side < SIDE_COUNT; ++side) {
            if (side_flag(owner, side) == 0) {
                continue;
            }
            auto next = std::upper_bound(same_name.begin(), same_name.end(), previous);
            if (next == same_name.end()) {
                roles[i].missing_side = side;
                break;
            }
            auto at = static_cast<std::size_t>(*next);
            taken[at] = true;
            roles[at].side = side;
            roles[at].owner = owner;
            roles[at].owner_index = static_cast<long>(i);
            roles[i].parts[side] = *next;
            previous = *next;
        }
    }
    return roles;
}
