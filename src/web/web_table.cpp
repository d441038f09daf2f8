/*
 * Turns a sort column and a name filter into a list of record places and reads rows back out of
 * it. update_table_order picks the blocks, sorts them through a permutation of ranks, and only
 * then inserts their parts, so parts are neither sorted nor tested against the filter. The two
 * readers expect an order already brought up to date.
 */
#include "web/web_table.h"

#include <algorithm>
#include <cstring>

#include "services/list.h"
#include "text/convert.h"

static bool same_view(const table_view& a, const table_view& b)
{
    return a.column == b.column && a.descending == b.descending && a.filter == b.filter;
}

// A block's sort key: its name, unit and cells as text, its length as a number.
struct sort_key {
    double number;
    std::string text;
};

// Column 1 is compared as a number, so that 90 comes before 150; the other columns leave the
// number at 0 and let the text decide.
static sort_key key_of(const record_role& role, int column)
{
    const block* record = role.record;
    if (column == 1) {
        return {record->length, ""};
    }
    if (column == 0) {
        return {0, record->name};
    }
    std::vector<std::string> cells = table_row(role);
    return {0, column < static_cast<int>(cells.size()) ? cells[static_cast<std::size_t>(column)] : ""};
}

// `wanted` must already be in upper case, as only the name is converted here.
static bool name_holds(const block* record, const std::string& wanted)
{
    return wanted.empty() || ascii_upper_text(record->name).find(wanted) != std::string::npos;
}

void update_table_order(const edit_session* session, long version, const table_view& view, table_order* order)
{
    // The session itself is not compared, so the version has to change whenever the records do.
    if (order->version == version && same_view(order->view, view)) {
        return;
    }
    order->version = version;
    order->view = view;
    order->places.clear();
    order->whole = view.column < 0 && view.filter.empty();
    if (order->whole) {
        return;
    }
    std::string wanted = ascii_upper_text(view.filter);
    std::vector<long> blocks;
    std::vector<sort_key> keys;
    long count = session_records(session);
    for (long place = 0; place < count; ++place) {
        record_role role = index_role(session->index, place);
        if (role.side >= 0 || !name_holds(role.record, wanted)) {
            continue;
        }
        blocks.push_back(place);
        if (view.column >= 0) {
            keys.push_back(key_of(role, view.column));
        }
    }
    if (view.column >= 0) {
        std::vector<std::size_t> ranks(blocks.size());
        for (std::size_t i = 0; i < ranks.size(); ++i) {
            ranks[i] = i;
        }
        bool descending = view.descending;
        // Descending swaps the operands instead of reversing the result, which keeps equal keys in
        // list order: keys B, A, B give ranks 0, 2, 1, where a reversed ascending sort would give
        // 2, 0, 1.
        std::stable_sort(ranks.begin(), ranks.end(), [&](std::size_t a, std::size_t b) {
            const sort_key& x = keys[descending ? b : a];
            const sort_key& y = keys[descending ? a : b];
            return x.number != y.number ? x.number < y.number : x.text < y.text;
        });
        std::vector<long> sorted;
        sorted.reserve(blocks.size());
        for (std::size_t rank : ranks) {
            sorted.push_back(blocks[rank]);
        }
        blocks.swap(sorted);
    }
    // With blocks at 0 and 1 and a part of block 0 at 2, blocks sorted as 1, 0 become the rows 1,
    // 0, 2.
    for (long place : blocks) {
        order->places.push_back(place);
        record_role role = index_role(session->index, place);
        for (long part : role.parts) {
            if (part >= 0) {
                order->places.push_back(part);
            }
        }
    }
}

long table_order_rows(const edit_session* session, const table_order& order)
{
    return order.whole ? session_records(session) : static_cast<long>(order.places.size());
}

long table_order_place(const table_order& order, long row)
{
    return order.whole ? row : order.places[static_cast<std::size_t>(row)];
}
