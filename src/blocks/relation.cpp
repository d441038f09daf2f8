#include "blocks/relation.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <unordered_map>

#include "blocks/fields.h"
#include "platform/process.h"
#include "platform/work_pieces.h"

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

record_role lone_role(const block* record)
{
    record_role role;
    role.record = record;
    role.side = -1;
    role.owner = nullptr;
    role.missing_side = -1;
    role.owner_index = -1;
    std::fill(std::begin(role.parts), std::end(role.parts), -1);
    return role;
}

// The records of the span from `from` (`count` of them, or all for -1),
// each a block of its own until its role is worked out.  One walk of the
// list counts them and notes where each piece begins; the pieces are then
// filled side by side.
static std::vector<record_role> unworked(const block* from, long count)
{
    std::vector<const block*> starts;
    long records = 0;
    for (const block* r = from; r != nullptr && records != count; r = r->next) {
        if (records % ROLES_A_PIECE == 0) {
            starts.push_back(r);
        }
        ++records;
    }
    std::vector<record_role> roles(static_cast<std::size_t>(records));
    // Untouched yet: the helpers' first touch then takes large pages, a fraction of the faults.
    process_prefer_large_pages(roles.data(), roles.size() * sizeof(record_role));
    work_pieces(starts.size(), [&](std::size_t piece) {
        long begin = static_cast<long>(piece) * ROLES_A_PIECE;
        long end = std::min(records, begin + ROLES_A_PIECE);
        const block* r = starts[piece];
        for (long k = begin; k < end; ++k, r = r->next) {
            roles[static_cast<std::size_t>(k)] = lone_role(r);
        }
    });
    return roles;
}

// Where `roles` is cut into spans to be worked out side by side: the first
// record of each, about a piece apart, never between two records of one
// name, so that no block is parted from a part right behind it; and the
// end.
static std::vector<long> cuts_of(const std::vector<record_role>& roles)
{
    auto count = static_cast<long>(roles.size());
    std::vector<long> cuts{0};
    for (long at = ROLES_A_PIECE; at < count; at += ROLES_A_PIECE) {
        long cut = std::max(at, cuts.back() + 1);
        while (cut < count && std::strcmp(roles[static_cast<std::size_t>(cut)].record->name,
                                          roles[static_cast<std::size_t>(cut - 1)].record->name) == 0) {
            ++cut;
        }
        if (cut < count) {
            cuts.push_back(cut);
        }
    }
    cuts.push_back(count);
    return cuts;
}

std::vector<record_role> roles_of(const block* first)
{
    std::vector<record_role> roles = unworked(first, -1);
    std::vector<long> cuts = cuts_of(roles);
    std::size_t spans = cuts.size() - 1;
    // The spans give the whole list's roles where every block of each but
    // the last finds its parts within its own span, as a tidy layout's do:
    // none of them then looks into a later span, and the last's own misses
    // are the list's.
    std::vector<char> whole(spans, 0);
    work_pieces(spans, [&](std::size_t k) {
        whole[k] =
            static_cast<char>(work_out_roles({roles.data() + cuts[k], cuts[k + 1] - cuts[k], cuts[k]}));
    });
    if (std::all_of(whole.begin(), whole.end() - 1, [](char span_whole) { return span_whole != 0; })) {
        return roles;
    }
    roles = unworked(first, -1);
    work_out_roles({roles.data(), static_cast<long>(roles.size()), 0});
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
