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

namespace {

// The places of each name, in list order, made only when a part does not
// stand right behind the record before it: then "the next record of this
// name after that one" is a binary search, not a walk of the list.
struct name_places {
    bool made = false;
    std::unordered_map<std::string, std::vector<long>> places;
};

} // namespace

// The place of the next record named like `owner` after `previous`, or -1.
static long next_of_name(const std::vector<record_role>& roles, const block* owner, long previous,
                         name_places* index)
{
    auto behind = static_cast<std::size_t>(previous + 1);
    // The usual case: the part stands right behind.
    if (behind < roles.size() && std::strcmp(roles[behind].record->name, owner->name) == 0) {
        return previous + 1;
    }
    if (!index->made) {
        for (std::size_t k = 0; k < roles.size(); ++k) {
            index->places[roles[k].record->name].push_back(static_cast<long>(k));
        }
        index->made = true;
    }
    const std::vector<long>& same_name = index->places[owner->name];
    auto next = std::upper_bound(same_name.begin(), same_name.end(), previous);
    return next == same_name.end() ? -1 : *next;
}

std::vector<record_role> roles_of(const block* first)
{
    return roles_of_span(first, -1);
}

std::vector<record_role> roles_of_span(const block* from, long count)
{
    long records = 0;
    for (const block* r = from; r != nullptr && records != count; r = r->next) {
        ++records;
    }
    std::vector<record_role> roles;
    roles.reserve(static_cast<std::size_t>(records));
    const block* r = from;
    for (long k = 0; k < records; ++k, r = r->next) {
        roles.push_back({r, -1, nullptr, -1, -1, {-1, -1, -1, -1}});
    }
    name_places index;
    std::vector<bool> taken(roles.size(), false);
    for (std::size_t i = 0; i < roles.size(); ++i) {
        if (taken[i]) {
            continue;
        }
        const block* owner = roles[i].record;
        long previous = static_cast<long>(i);
        for (int side = 0; side < SIDE_COUNT; ++side) {
            if (side_flag(owner, side) == 0) {
                continue;
            }
            long next = next_of_name(roles, owner, previous, &index);
            if (next < 0) {
                roles[i].missing_side = side;
                break;
            }
            auto at = static_cast<std::size_t>(next);
            taken[at] = true;
            roles[at].side = side;
            roles[at].owner = owner;
            roles[at].owner_index = static_cast<long>(i);
            roles[i].parts[side] = next;
            previous = next;
        }
    }
    return roles;
}

void parts_of(const block* found, const block* parts[SIDE_COUNT])
{
    std::fill(parts, parts + SIDE_COUNT, nullptr);
    const block* previous = found;
    for (int side = 0; side < SIDE_COUNT; ++side) {
        if (side_flag(found, side) == 0) {
            continue;
        }
        parts[side] = find_block(found->name, previous->next);
        if (parts[side] == nullptr) {
            return;
        }
        previous = parts[side];
    }
}
