#include "blocks/relation.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>

#include "blocks/fields.h"
#include "platform/side_by_side.h"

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

// The records a span of roles works on: `count` of them from `roles`, the
// places they tell counted from `base`.
struct role_span {
    record_role* roles;
    long count;
    long base;
};

// The place (within `span`) of the next record named like `owner` after
// `previous`, or -1.
static long next_of_name(const role_span& span, const block* owner, long previous, name_places* index)
{
    long behind = previous + 1;
    // The usual case: the part stands right behind.
    if (behind < span.count && std::strcmp(span.roles[behind].record->name, owner->name) == 0) {
        return behind;
    }
    if (!index->made) {
        for (long k = 0; k < span.count; ++k) {
            index->places[span.roles[k].record->name].push_back(k);
        }
        index->made = true;
    }
    const std::vector<long>& same_name = index->places[owner->name];
    auto next = std::upper_bound(same_name.begin(), same_name.end(), previous);
    return next == same_name.end() ? -1 : *next;
}

// Works out the roles of the span's records, each first a block of its
// own (`span.roles[k].record` set).  Returns false when a block misses a
// part, so that its search for one reached the span's end.
static bool work_out_roles(const role_span& span)
{
    name_places index;
    std::vector<bool> taken(static_cast<std::size_t>(span.count), false);
    bool whole = true;
    for (long i = 0; i < span.count; ++i) {
        if (taken[static_cast<std::size_t>(i)]) {
            continue;
        }
        record_role& role = span.roles[i];
        const block* owner = role.record;
        long previous = i;
        for (int side = 0; side < SIDE_COUNT; ++side) {
            if (side_flag(owner, side) == 0) {
                continue;
            }
            long next = next_of_name(span, owner, previous, &index);
            if (next < 0) {
                role.missing_side = side;
                whole = false;
                break;
            }
            taken[static_cast<std::size_t>(next)] = true;
            span.roles[next].side = side;
            span.roles[next].owner = owner;
            span.roles[next].owner_index = span.base + i;
            role.parts[side] = span.base + next;
            previous = next;
        }
    }
    return whole;
}

// The records of the span from `from`, each a block of its own until its
// role is worked out.
static std::vector<record_role> unworked(const block* from, long count)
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
    return roles;
}

// Lists of fewer records are worked out by the calling thread alone.
static constexpr long HALVED_FROM = 65536;

// Where `roles` is cut in two to be worked out side by side: about its
// middle, never between two records of one name, so that no block is
// parted from a part right behind it; 0 for none.
static long cut_of(const std::vector<record_role>& roles)
{
    auto count = static_cast<long>(roles.size());
    long at = count / 2;
    while (at < count && std::strcmp(roles[static_cast<std::size_t>(at)].record->name,
                                     roles[static_cast<std::size_t>(at - 1)].record->name) == 0) {
        ++at;
    }
    return at < count ? at : 0;
}

std::vector<record_role> roles_of(const block* first)
{
    std::vector<record_role> roles = unworked(first, -1);
    auto count = static_cast<long>(roles.size());
    long cut = count >= HALVED_FROM ? cut_of(roles) : 0;
    if (cut == 0) {
        work_out_roles({roles.data(), count, 0});
        return roles;
    }
    // The two halves give the whole list's roles where every block of the
    // first finds its parts within it, as a tidy layout's do: none of them
    // then looks into the second, whose own misses are the list's.
    bool first_whole = false;
    auto second_half = [&] { (void)work_out_roles({roles.data() + cut, count - cut, cut}); };
    auto first_half = [&] { first_whole = work_out_roles({roles.data(), cut, 0}); };
    side_by_side(second_half, first_half);
    if (!first_whole) {
        roles = unworked(first, -1);
        work_out_roles({roles.data(), count, 0});
    }
    return roles;
}

std::vector<record_role> roles_of_span(const block* from, long count)
{
    std::vector<record_role> roles = unworked(from, count);
    work_out_roles({roles.data(), static_cast<long>(roles.size()), 0});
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
