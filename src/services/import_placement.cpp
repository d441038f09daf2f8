// Where the records of an import go: the rows' roles, or their order.
#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

#include "blocks/fields.h"
#include "blocks/relation.h"
#include "services/import_fields.h"
#include "text/convert.h"
#include "text/latin1.h"

namespace {

// Which row each record's block is, by the rows' roles.
struct assignment {
    std::vector<long> owner;              // for a part: the index of its block; else -1
    std::vector<std::vector<long>> parts; // for a block: its part of each side, or -1
};

} // namespace

// The records linked in `order`, as a list for `roles_of`.
static std::vector<block> linked(const std::vector<import_record>& records, const std::vector<long>& order)
{
    std::vector<block> list;
    list.reserve(order.size());
    for (long k : order) {
        list.push_back(records[static_cast<std::size_t>(k)].values);
    }
    for (std::size_t i = 0; i < list.size(); ++i) {
        list[i].prev = i > 0 ? &list[i - 1] : nullptr;
        list[i].next = i + 1 < list.size() ? &list[i + 1] : nullptr;
    }
    return list;
}

// Gives each part the block of its name nearest before it that has no part
// of its side yet, else the first such block after it.
static assignment assign_parts(import_rows* rows)
{
    std::vector<import_record>& records = rows->records;
    assignment a{std::vector<long>(records.size(), -1), std::vector<std::vector<long>>(records.size())};
    std::unordered_map<std::string, std::vector<long>> blocks_named;
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (records[i].side < 0) {
            blocks_named[records[i].values.name].push_back(static_cast<long>(i));
            a.parts[i].assign(SIDE_COUNT, -1);
        }
    }
    for (std::size_t i = 0; i < records.size(); ++i) {
        const import_record& part = records[i];
        if (part.side < 0) {
            continue;
        }
        auto found = blocks_named.find(part.values.name);
        if (found == blocks_named.end()) {
            import_fault(&rows->faults, part.row, ROLE_COLUMN,
                         quoted_value(side_name(part.side)) + " names a structure part of " +
                             quoted_value(part.values.name) + ", but no block has that name");
            continue;
        }
        const std::vector<long>& candidates = found->second;
        auto after = std::upper_bound(candidates.begin(), candidates.end(), static_cast<long>(i));
        auto free_of_side = [&](long b) {
            return a.parts[static_cast<std::size_t>(b)][static_cast<std::size_t>(part.side)] < 0;
        };
        auto before = std::find_if(std::make_reverse_iterator(after), candidates.rend(), free_of_side);
        long chosen = before != candidates.rend() ? *before : -1;
        if (chosen < 0) {
            auto later = std::find_if(after, candidates.end(), free_of_side);
            chosen = later != candidates.end() ? *later : -1;
        }
        if (chosen < 0) {
            import_fault(&rows->faults, part.row, ROLE_COLUMN,
                         quoted_value(side_name(part.side)) + " is a second " + side_name(part.side) +
                             " structure part of " + quoted_value(part.values.name));
            continue;
        }
        a.owner[i] = chosen;
        a.parts[static_cast<std::size_t>(chosen)][static_cast<std::size_t>(part.side)] = static_cast<long>(i);
    }
    return a;
}

// Sets the side flags from the parts, as an edit sets them; a flag a row
// gave otherwise is a fault.
static void derive_flags(import_rows* rows, const assignment& a)
{
    for (std::size_t i = 0; i < rows->records.size(); ++i) {
        import_record& r = rows->records[i];
        for (int side = 0; side < SIDE_COUNT; ++side) {
            bool set =
                r.side < 0 ? a.parts[i][static_cast<std::size_t>(side)] >= 0 : side == opposite_side(r.side);
            bool given = (r.flags_given & (1U << static_cast<unsigned>(side))) != 0;
            if (given && (side_flag(&r.values, side) != 0) != set) {
                std::string what = r.side < 0
                                       ? std::string(set ? "a " : "no ") + side_name(side) +
                                             " structure part of it is among the rows"
                                       : std::string("a ") + side_name(r.side) +
                                             " structure part points back at its block by " +
                                             field_name(side_flag_field(opposite_side(r.side))) + " alone";
                import_fault(&rows->faults, r.row, field_name(side_flag_field(side)),
                             "'" + std::to_string(side_flag(&r.values, side)) +
                                 "' disagrees with the rows: " + what);
            }
            set_side_flag(&r.values, side, set ? 1 : 0);
        }
    }
}

// True when the list in `order` means what the roles say: each record the
// relation's part of the side its row names, or a block.
static bool order_means_roles(const std::vector<import_record>& records, const std::vector<long>& order)
{
    std::vector<block> list = linked(records, order);
    std::vector<record_role> roles = roles_of(list.empty() ? nullptr : &list[0]);
    for (std::size_t k = 0; k < order.size(); ++k) {
        if (roles[k].side != records[static_cast<std::size_t>(order[k])].side) {
            return false;
        }
    }
    return true;
}

// Each block in the rows' order, its parts right behind it by side.
static std::vector<long> arranged(const std::vector<import_record>& records, const assignment& a)
{
    std::vector<long> order;
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (records[i].side >= 0) {
            continue;
        }
        order.push_back(static_cast<long>(i));
        for (long part : a.parts[i]) {
            if (part >= 0) {
                order.push_back(part);
            }
        }
    }
    return order;
}

// Notes, under TYPED, what the menu program could never have made: a
// second block of a name, a flag whose part is missing.
static void judge_layout(import_rows* rows, const std::vector<long>& order)
{
    std::vector<block> list = linked(rows->records, order);
    std::vector<record_role> roles = roles_of(list.empty() ? nullptr : &list[0]);
    std::unordered_map<std::string, long> first_row;
    for (std::size_t k = 0; k < roles.size(); ++k) {
        const import_record& r = rows->records[static_cast<std::size_t>(order[k])];
        if (roles[k].side >= 0) {
            continue;
        }
        auto [earlier, inserted] = first_row.emplace(r.values.name, r.row);
        if (!inserted) {
            import_fault(&rows->faults, r.row, "name",
                         quoted_value(r.values.name) + " is in use (row " + std::to_string(earlier->second) +
                             ")");
        }
        if (roles[k].missing_side >= 0) {
            import_fault(&rows->faults, r.row, field_name(side_flag_field(roles[k].missing_side)),
                         "'1' is set, but no structure part of that name follows");
        }
    }
}

std::vector<block> place_records(import_rows* rows, std::vector<std::uint32_t>* given)
{
    std::vector<import_record>& records = rows->records;
    std::vector<long> order(records.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        order[i] = static_cast<long>(i);
    }
    bool roles =
        std::any_of(records.begin(), records.end(), [](const import_record& r) { return r.role_given; });
    if (roles && rows->faults.said.empty()) {
        assignment a = assign_parts(rows);
        if (rows->reading == field_reading::TYPED) {
            derive_flags(rows, a);
        }
        if (rows->faults.said.empty() && !order_means_roles(records, order)) {
            order = arranged(records, a);
            if (!order_means_roles(records, order)) {
                import_fault(&rows->faults, 1, ROLE_COLUMN,
                             "the roles cannot stand with the side flags as they are held (a block's parts "
                             "follow it for each flag set, in the order left, right, top, bottom); import "
                             "without --as-is sets the flags from the roles");
            }
        }
    }
    if (rows->faults.said.empty() && rows->reading == field_reading::TYPED) {
        judge_layout(rows, order);
    }
    if (!rows->faults.said.empty()) {
        return {};
    }
    std::vector<block> placed;
    placed.reserve(order.size());
    for (long k : order) {
        placed.push_back(records[static_cast<std::size_t>(k)].values);
        if (given != nullptr) {
            given->push_back(records[static_cast<std::size_t>(k)].given);
        }
    }
    return placed;
}
