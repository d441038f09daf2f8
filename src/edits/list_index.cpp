#include "edits/list_index.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "platform/side_by_side.h"

// Rows a run holds as it is made; one grown past twice this is split.
static constexpr std::size_t RUN_ROWS = 2048;

static index_row row_of(const record_role& role, long place)
{
    index_row row{role.record,
                  static_cast<std::int8_t>(role.side),
                  static_cast<std::int8_t>(role.missing_side),
                  0,
                  {0, 0, 0, 0}};
    if (role.side >= 0) {
        row.owner_offset = static_cast<std::int32_t>(role.owner_index - place);
    }
    for (int side = 0; side < SIDE_COUNT; ++side) {
        if (role.parts[side] >= 0) {
            row.part_offsets[side] = static_cast<std::int32_t>(role.parts[side] - place);
        }
    }
    return row;
}

// False for a block that misses a part or whose parts do not stand right
// behind it; true for every other record.
static bool tidy(const index_row& row)
{
    if (row.side >= 0) {
        return true;
    }
    if (row.missing_side >= 0) {
        return false;
    }
    std::int32_t next = 1;
    for (std::int32_t offset : row.part_offsets) {
        if (offset != 0 && offset != next++) {
            return false;
        }
    }
    return true;
}

static void restart(list_index* index)
{
    index->starts.resize(index->runs.size());
    long place = 0;
    for (std::size_t run = 0; run < index->runs.size(); ++run) {
        index->starts[run] = place;
        place += static_cast<long>(index->runs[run].size());
    }
    index->count = place;
}

// Counts the names of the list that starts at `first` into `*tally`.
static void tally_list(const block* first, name_tally* tally)
{
    std::vector<const char*> names;
    for (const block* r = first; r != nullptr; r = r->next) {
        names.push_back(r->name);
    }
    tally_names(tally, names.data(), names.size());
}

// Lists of fewer records are counted on the calling thread: a thread would cost more than it saves.
static constexpr std::size_t TALLY_APART_FROM = 65536;

list_index index_list(const block* first)
{
    list_index index{};
    auto count_names = [&] { tally_list(first, &index.names); };
    auto make_rows = [&] {
        std::vector<record_role> roles = roles_of(first);
        // The rows of the second half are made beside those of the first, each half in runs of its own.
        std::size_t half =
            roles.size() >= TALLY_APART_FROM ? roles.size() / 2 / RUN_ROWS * RUN_ROWS : roles.size();
        list_index later{};
        auto rows_from = [&](list_index* into, std::size_t from, std::size_t to) {
            for (std::size_t k = from; k < to; ++k) {
                if (into->runs.empty() || into->runs.back().size() >= RUN_ROWS) {
                    into->runs.emplace_back();
                    into->runs.back().reserve(RUN_ROWS);
                }
                index_row row = row_of(roles[k], static_cast<long>(k));
                into->untidy += tidy(row) ? 0 : 1;
                into->runs.back().push_back(row);
            }
        };
        if (half < roles.size()) {
            side_by_side([&] { rows_from(&later, half, roles.size()); }, [&] { rows_from(&index, 0, half); });
        } else {
            rows_from(&index, 0, roles.size());
        }
        index.untidy += later.untidy;
        std::move(later.runs.begin(), later.runs.end(), std::back_inserter(index.runs));
    };
    std::size_t records = 0;
    for (const block* r = first; r != nullptr && records < TALLY_APART_FROM; r = r->next) {
        ++records;
    }
    // The names are counted beside the roles, which need no names counted: a
    // large layout is indexed in about half the time.
    if (records >= TALLY_APART_FROM) {
        side_by_side(count_names, make_rows);
    } else {
        count_names();
        make_rows();
    }
    restart(&index);
    return index;
}

long index_count(const list_index& index)
{
    return index.count;
}

// The run that holds `place`; the last one for the place past the end.
static std::size_t run_of(const list_index& index, long place)
{
    auto after = std::upper_bound(index.starts.begin(), index.starts.end(), place);
    return static_cast<std::size_t>(std::max(0L, static_cast<long>(after - index.starts.begin()) - 1));
}

static index_row& row_at(list_index* index, long place)
{
    std::size_t run = run_of(*index, place);
    return index->runs[run][static_cast<std::size_t>(place - index->starts[run])];
}

static const index_row& row_at(const list_index& index, long place)
{
    std::size_t run = run_of(index, place);
    return index.runs[run][static_cast<std::size_t>(place - index.starts[run])];
}

record_role index_role(const list_index& index, long place)
{
    const index_row& row = row_at(index, place);
    record_role role = lone_role(row.record);
    // NOLINTBEGIN(bugprone-signed-char-misuse): sides from -1 to 3, not characters
    role.side = row.side;
    role.missing_side = row.missing_side;
    // NOLINTEND(bugprone-signed-char-misuse)
    if (row.side >= 0) {
        role.owner_index = place + row.owner_offset;
        role.owner = row_at(index, role.owner_index).record;
    }
    for (int side = 0; side < SIDE_COUNT; ++side) {
        if (row.part_offsets[side] != 0) {
            role.parts[side] = place + row.part_offsets[side];
        }
    }
    return role;
}

long index_name_count(const list_index& index, const std::string& name)
{
    return tally_of(index.names, name);
}

// ---- following an edit -----------------------------------------------------------

static void count_names(list_index* index, const std::vector<block>& records, long by)
{
    for (const block& r : records) {
        tally_name(&index->names, r.name, by);
    }
}

// True when the records of `change` keep the relation as it was: as many,
// each with the same name and side flags as the one it replaces.
static bool same_relation(const edit& change)
{
    if (change.before.size() != change.after.size()) {
        return false;
    }
    for (std::size_t k = 0; k < change.before.size(); ++k) {
        const block& a = change.before[k];
        const block& b = change.after[k];
        bool flags = a.left_part == b.left_part && a.right_part == b.right_part && a.top_part == b.top_part &&
                     a.bottom_part == b.bottom_part;
        if (!flags || std::strcmp(a.name, b.name) != 0) {
            return false;
        }
    }
    return true;
}

// The record now at `place`, found from the one before it, which an edit
// at `place` leaves where it was.
static const block* record_at(const list_index& index, const block* first, long place)
{
    return place == 0 ? first : row_at(index, place - 1).record->next;
}

// True when a tidy list's records from `place` on start with a block (or
// end there), so that no block's parts stand on both sides of it.
static bool block_starts_at(const list_index& index, long place)
{
    return place == index.count || row_at(index, place).side < 0;
}

// Takes the `taken` rows from `place` on and puts `rows` there.
static void replace_rows(list_index* index, long place, long taken, const std::vector<index_row>& rows)
{
    if (index->runs.empty()) {
        index->runs.emplace_back();
        index->starts.assign(1, 0);
    }
    std::size_t home = run_of(*index, place);
    auto offset = static_cast<std::size_t>(place - index->starts[home]);
    std::size_t from = offset;
    for (std::size_t run = home; taken > 0; ++run, from = 0) {
        std::vector<index_row>& rows_of_run = index->runs[run];
        long here = std::min(taken, static_cast<long>(rows_of_run.size() - from));
        auto begin = rows_of_run.begin() + static_cast<long>(from);
        rows_of_run.erase(begin, begin + here);
        taken -= here;
    }
    std::vector<index_row>& target = index->runs[home];
    target.insert(target.begin() + static_cast<long>(offset), rows.begin(), rows.end());
    if (target.size() > 2 * RUN_ROWS) {
        std::vector<std::vector<index_row>> pieces;
        for (std::size_t k = 0; k < target.size(); k += RUN_ROWS) {
            std::size_t end = std::min(target.size(), k + RUN_ROWS);
            pieces.emplace_back(target.begin() + static_cast<long>(k),
                                target.begin() + static_cast<long>(end));
        }
        index->runs.erase(index->runs.begin() + static_cast<long>(home));
        index->runs.insert(index->runs.begin() + static_cast<long>(home), pieces.begin(), pieces.end());
    }
    std::erase_if(index->runs, [](const std::vector<index_row>& run) { return run.empty(); });
    restart(index);
}

// Follows an edit that takes and makes whole blocks of a tidy list, every
// block it makes tidy.  Returns false, nothing changed, for any other.
static bool splice(list_index* index, const block* first, const edit& change)
{
    long place = change.position;
    auto taken = static_cast<long>(change.before.size());
    if (index->untidy != 0 || place + taken > index->count || !block_starts_at(*index, place) ||
        !block_starts_at(*index, place + taken)) {
        return false;
    }
    std::vector<record_role> made =
        roles_of_span(record_at(*index, first, place), static_cast<long>(change.after.size()));
    if (made.size() != change.after.size()) {
        return false;
    }
    std::vector<index_row> rows;
    rows.reserve(made.size());
    for (std::size_t k = 0; k < made.size(); ++k) {
        rows.push_back(row_of(made[k], static_cast<long>(k)));
        if (!tidy(rows.back())) {
            return false;
        }
    }
    replace_rows(index, place, taken, rows);
    return true;
}

// Points the rows of an edit that keeps the relation at its new records.
static void renew(list_index* index, const block* first, const edit& change)
{
    const block* record = record_at(*index, first, change.position);
    for (std::size_t k = 0; k < change.after.size(); ++k, record = record->next) {
        row_at(index, change.position + static_cast<long>(k)).record = record;
    }
}

void index_follow(list_index* index, const block* first, const edit& change)
{
    if (change.position + static_cast<long>(change.before.size()) <= index->count && same_relation(change)) {
        renew(index, first, change);
        return;
    }
    count_names(index, change.before, -1);
    count_names(index, change.after, 1);
    if (!splice(index, first, change)) {
        *index = index_list(first);
    }
}
