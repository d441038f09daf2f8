#include "services/import_update.h"

#include <vector>

#include "blocks/fields.h"
#include "blocks/relation.h"
#include "datafile/line_format.h"
#include "edits/edits.h"
#include "edits/list_index.h"
#include "text/latin1.h"

// The fields of `record` its row gave (`given`, a bit a column), but the
// name and the side flags, as `set` and `add` take them, the numbers as the
// data file holds them.
static std::vector<field_value> values_of(const block* record, std::uint32_t given)
{
    std::vector<field_value> values;
    for (int field = LENGTH_FIELD; field < FIELD_COUNT; ++field) {
        if ((given & (std::uint32_t{1} << static_cast<unsigned>(field))) == 0 ||
            side_of_flag_field(field) >= 0) {
            continue;
        }
        char length[64];
        std::string text = field == LENGTH_FIELD ? std::string(length, format_length(record->length, length))
                           : field == UNIT_FIELD ? std::string(record->unit)
                                                 : std::to_string(record_integer(record, field));
        values.push_back({field_name(field), text});
    }
    return values;
}

namespace {

// The list being updated, its index kept up with every edit.
struct update {
    block** first;
    block_pool* pool;
    list_index index;
    std::vector<edit> made; // for taking them back when a later one is refused
};

} // namespace

// Makes `plan` in the list, or says why not.
static bool make(update* u, const edit_plan& plan, const block* owner, bool* changed, std::string* refusal)
{
    if (!plan.done) {
        *refusal = "block " + quoted_value(owner->name) + ": " + plan.refusal;
        return false;
    }
    if (changes_nothing(plan.change)) {
        return true;
    }
    if (!apply_edit(u->first, u->pool, plan.change)) {
        *refusal = "out of memory";
        return false;
    }
    index_follow(&u->index, *u->first, plan.change);
    u->made.push_back(plan.change);
    *changed = true;
    return true;
}

// Merges the block `role` of the table (its record and its parts, among
// `records`) into the list.
static bool merge_block(update* u, const record_role& role, const std::vector<const block*>& records,
                        const std::vector<std::uint32_t>& given, long at, bool* known, bool* changed,
                        std::string* refusal)
{
    const block* owner = role.record;
    const char* name = owner->name;
    *known = index_name_count(u->index, name) > 0;
    std::uint32_t owner_given = given[static_cast<std::size_t>(at)];
    edit_plan plan = *known ? plan_set(*u->first, name, -1, values_of(owner, owner_given), &u->index)
                            : plan_add_block(*u->first, name, values_of(owner, owner_given), &u->index);
    if (!make(u, plan, owner, changed, refusal)) {
        return false;
    }
    for (int side = 0; side < SIDE_COUNT; ++side) {
        if (role.parts[side] < 0) {
            continue;
        }
        auto place = static_cast<std::size_t>(role.parts[side]);
        std::vector<field_value> values = values_of(records[place], given[place]);
        edit_plan on_side = plan_set(*u->first, name, side, values, &u->index);
        // Refused for want of the part (by the flag of the first record of the name, its block): added.
        const block* held = on_side.done ? nullptr : find_block(name, *u->first);
        if (held != nullptr && side_flag(held, side) == 0) {
            on_side = plan_add_part(*u->first, name, side, values, &u->index);
        }
        if (!make(u, on_side, owner, changed, refusal)) {
            return false;
        }
    }
    return true;
}

bool update_records(block** first, block_pool* pool, const block* taken,
                    const std::vector<std::uint32_t>& given, update_counts* counts, std::string* refusal)
{
    *counts = update_counts{};
    update u{first, pool, index_list(*first), {}};
    std::vector<const block*> records;
    for (const block* r = taken; r != nullptr; r = r->next) {
        records.push_back(r);
    }
    std::vector<record_role> roles = roles_of(taken);
    for (std::size_t k = 0; k < roles.size(); ++k) {
        if (roles[k].side >= 0) {
            continue;
        }
        bool known = false;
        bool changed = false;
        if (!merge_block(&u, roles[k], records, given, static_cast<long>(k), &known, &changed, refusal)) {
            for (auto made = u.made.rbegin(); made != u.made.rend(); ++made) {
                (void)apply_edit(first, pool, inverse_of(*made)); // gives back what it took
            }
            return false;
        }
        long* count = !known ? &counts->added : changed ? &counts->changed : &counts->unchanged;
        ++*count;
    }
    return true;
}
