// The index the editor keeps beside a list: after any run of edits, their
// undos and redos, it holds what indexing the list afresh gives, on lists
// long enough to span many runs; and an edit leaves the runs it does not
// touch where they are.
#include <functional>
#include <gtest/gtest.h>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "edits/edits.h"
#include "edits/list_index.h"
#include "support/lists.h"
#include "support/memory_file.h"

namespace {

// `names` are those of the list's records at any time, kept or gone.
void expect_as_made_afresh(const list_index& kept, const block* first, const std::string& step,
                           const std::set<std::string>& names)
{
    list_index fresh = index_list(first);
    // ASSERT here returns from this helper only, not from the test that called it. The counts must
    // agree first, or the loop would ask the kept index for rows it does not have.
    ASSERT_EQ(index_count(kept), index_count(fresh)) << step;
    for (long k = 0; k < index_count(fresh); ++k) {
        record_role a = index_role(kept, k);
        record_role b = index_role(fresh, k);
        // Records are compared by address: the index must point at the very nodes of the list, not
        // at others with equal contents.
        ASSERT_EQ(a.record, b.record) << step << ", record " << k;
        ASSERT_EQ(a.side, b.side) << step << ", record " << k;
        ASSERT_EQ(a.owner, b.owner) << step << ", record " << k;
        ASSERT_EQ(a.missing_side, b.missing_side) << step << ", record " << k;
        ASSERT_EQ(a.owner_index, b.owner_index) << step << ", record " << k;
        for (int side = 0; side < SIDE_COUNT; ++side) {
            ASSERT_EQ(a.parts[side], b.parts[side]) << step << ", record " << k << ", side " << side;
        }
    }
    // Names no longer in the list are asked for too, and their count must have come down to that
    // of a fresh index. A stale count would not show in the rows above.
    for (const std::string& name : names) {
        EXPECT_EQ(index_name_count(kept, name), index_name_count(fresh, name)) << step << ", " << name;
    }
    EXPECT_EQ(kept.untidy, fresh.untidy) << step;
}

// `blocks` blocks B0, B1, ..., every third with a left part.
block* tidy_list(block_pool* pool, int blocks)
{
    std::vector<std::string> names;
    for (int k = 0; k < blocks; ++k) {
        names.push_back("B" + std::to_string(k));
        // A repeated name makes the second record the part: B0 B0 B1 B2 B3 B3 and so on, four
        // records for three blocks.
        if (k % 3 == 0) {
            names.push_back("B" + std::to_string(k));
        }
    }
    block* first = make_list(pool, names);
    for (block* r = first; r != nullptr; r = r->next) {
        // The block gets the left flag and its part the right one, pointing back. Then r moves on
        // to the part, so that the loop's own step goes to the next block.
        if (r->next != nullptr && std::string(r->name) == r->next->name) {
            r->left_part = 1;
            r->next->right_part = 1;
            r = r->next;
        }
    }
    return first;
}

std::set<std::string> names_of(const block* first)
{
    std::set<std::string> names;
    for (const block* r = first; r != nullptr; r = r->next) {
        names.insert(r->name);
    }
    return names;
}

bool make(block** first, block_pool* pool, list_index* index, const edit& change)
{
    // A position equal to the count is an append, with the last record before it; beyond that, the
    // lookup below would ask for a row that is not there.
    if (change.position > index_count(*index)) {
        return false;
    }
    // The record before the change has to be read while the index still matches the list. Position
    // 0 has none, hence null. The index holds const records, so the cast is needed to link behind
    // one.
    block* before =
        change.position > 0 ? const_cast<block*>(index_role(*index, change.position - 1).record) : nullptr;
    if (!apply_edit_after(first, pool, change, before)) {
        return false;
    }
    // The index follows only once the list has taken the change, and from the new head, which the
    // edit may have replaced. A refused change leaves both as they were.
    index_follow(index, *first, change);
    return true;
}

const std::vector<std::string> new_track = {"length=300", "unit=FEET", "through_signal=CTC",
                                            "through_speed=30"};

} // namespace

TEST(ListIndex, KeepsUpWithEveryEditUndoAndRedoAcrossItsRuns)
{
    test_pool pool;
    block* first = tidy_list(&pool, 7000); // 9334 records: runs split, shrink and empty
    list_index index = index_list(first);
    std::set<std::string> names = names_of(first);
    // The seed is fixed and the engine's numbers are laid down by the standard, so every run draws
    // the same edits and a failing step can be repeated.
    std::mt19937 draw(1991);
    std::vector<edit> made;
    int fresh_names = 0;
    for (int step = 0; step < 200; ++step) {
        long row = static_cast<long>(draw() % static_cast<unsigned>(index_count(index)));
        record_role role = index_role(index, row);
        // The planners want the place of the block. A negative side marks a block's own row; a
        // part's row leads to its block through owner_index.
        long place = role.side < 0 ? row : role.owner_index;
        std::string name = index_role(index, place).record->name;
        edit_plan plan;
        switch (draw() % 6) {
        case 0:
            // role.side is passed on, so when the row drawn is a part, the part is set rather than
            // its block.
            plan = plan_set(first, name.c_str(), role.side,
                            values({"through_signal=CTC", "through_speed=45"}), &index, place);
            break;
        case 1:
            plan = plan_add_part(first, name.c_str(), static_cast<int>(draw() % 4), values(new_track), &index,
                                 place);
            break;
        case 2:
            plan = plan_remove_part(first, name.c_str(), static_cast<int>(draw() % 4), &index, place);
            break;
        case 3:
            plan = plan_delete(first, name.c_str(), &index, place);
            break;
        case 4:
            // The new name joins the set before the number is raised in the next statement, and
            // the old name stays in it, so the check also sees that the old one is counted down.
            names.insert("N" + std::to_string(fresh_names));
            plan = plan_rename(first, name.c_str(), ("N" + std::to_string(fresh_names++)).c_str(), &index,
                               place);
            break;
        default:
            names.insert("A" + std::to_string(fresh_names));
            plan = plan_add_block(first, ("A" + std::to_string(fresh_names++)).c_str(), values(new_track),
                                  &index);
            break;
        }
        if (!plan.done) {
            continue; // no part on that side, or one there already
        }
        ASSERT_TRUE(make(&first, &pool, &index, plan.change)) << "step " << step;
        // Only changes that were applied are kept, in their order, which the undo and redo below
        // rely on.
        made.push_back(plan.change);
        expect_as_made_afresh(index, first, "step " + std::to_string(step), names);
        EXPECT_EQ(index.untidy, 0) << "every edit leaves its blocks tidy";
    }
    // Refused plans are skipped above, so this makes sure that enough edits were really made for
    // the test to mean something.
    ASSERT_GT(made.size(), 100U);
    // Last edit first: an inverse fits only the list that its own edit left behind.
    for (auto change = made.rbegin(); change != made.rend(); ++change) {
        ASSERT_TRUE(make(&first, &pool, &index, inverse_of(*change)));
    }
    expect_as_made_afresh(index, first, "every edit undone", names);
    // 7000 blocks and 2334 left parts, one for each k from 0 to 6999 that divides by 3.
    EXPECT_EQ(index_count(index), 9334);
    for (const edit& change : made) {
        ASSERT_TRUE(make(&first, &pool, &index, change));
    }
    expect_as_made_afresh(index, first, "every edit redone", names);
}

TEST(ListIndex, AnEditLeavesTheRunsItDoesNotTouchWhereTheyAre)
{
    test_pool pool;
    block* first = tidy_list(&pool, 6000);
    list_index index = index_list(first);
    std::set<std::string> names = names_of(first);
    // With three runs or more, an edit at the end lies well away from the first run, whose address
    // is watched.
    ASSERT_GT(index.runs.size(), 2U);
    names.insert("SPUR");
    // The address of the first run's rows is only compared, never read through. Indexing afresh
    // would put the rows in new storage, so an unchanged address shows that the run was left
    // alone.
    const index_row* untouched = index.runs[0].data();
    long last = index_count(index) - 1;
    long place = index_role(index, last).side < 0 ? last : index_role(index, last).owner_index;
    std::string name = index_role(index, place).record->name;
    using planner = std::function<edit_plan()>;
    // The plans are made inside the loop, through functions, because the second must be planned on
    // the list and index as the first edit left them.
    for (const planner& plan :
         {planner([&] { return plan_delete(first, name.c_str(), &index, place); }),
          planner([&] { return plan_add_block(first, "SPUR", values(new_track), &index); })}) {
        edit_plan planned = plan();
        ASSERT_TRUE(planned.done) << planned.refusal;
        ASSERT_TRUE(make(&first, &pool, &index, planned.change));
        EXPECT_EQ(index.runs[0].data(), untouched) << "the index was made afresh for an edit at the end";
    }
    expect_as_made_afresh(index, first, "after the edits at the end", names);
    // In the middle too: the rows of one run move, and no other run.
    long middle = index_count(index) / 2;
    // After one block deleted and one added there are 8000 rows again, and row 4000 is B3000,
    // which has a left part, so this delete takes out two rows.
    record_role there = index_role(index, middle);
    long block_place = there.side < 0 ? middle : there.owner_index;
    std::string middle_name = index_role(index, block_place).record->name;
    edit_plan gone = plan_delete(first, middle_name.c_str(), &index, block_place);
    ASSERT_TRUE(gone.done) << gone.refusal;
    ASSERT_TRUE(make(&first, &pool, &index, gone.change));
    EXPECT_EQ(index.runs[0].data(), untouched) << "the index was made afresh for an edit in the middle";
    expect_as_made_afresh(index, first, "after an edit in the middle", names);
    // A run that grows long is split, so that no edit moves more than a few thousand rows.
    for (int k = 0; k < 4500; ++k) {
        names.insert("A" + std::to_string(k));
        edit_plan planned =
            plan_add_block(first, ("A" + std::to_string(k)).c_str(), values(new_track), &index);
        ASSERT_TRUE(planned.done) << planned.refusal;
        ASSERT_TRUE(make(&first, &pool, &index, planned.change));
    }
    expect_as_made_afresh(index, first, "after a run grew long", names);
    // The 4500 blocks were all added at the end, more than one run may hold, so the bound is kept
    // only if the last run was split on the way.
    for (const std::vector<index_row>& run : index.runs) {
        EXPECT_LE(run.size(), 4096U);
    }
}

TEST(ListIndex, AnEditMeetsTheBlockAtItsPlaceWhenTwoBearOneName)
{
    test_pool pool;
    block* first = make_list(&pool, {"YARD", "MAIN", "YARD"});
    list_index index = index_list(first);
    edit_plan second =
        plan_set(first, "yard", -1, values({"through_signal=CTC", "through_speed=20"}), &index, 2);
    ASSERT_TRUE(second.done) << second.refusal;
    // Place 2 selects the second YARD; without a place, as below, the first one is taken.
    EXPECT_EQ(second.change.position, 2);
    edit_plan by_name =
        plan_set(first, "yard", -1, values({"through_signal=CTC", "through_speed=20"}), &index);
    ASSERT_TRUE(by_name.done);
    EXPECT_EQ(by_name.change.position, 0);
    // A place whose record is no block of the name is refused, never taken as another.
    EXPECT_FALSE(
        plan_set(first, "yard", -1, values({"through_signal=CTC", "through_speed=20"}), &index, 1).done);
    // Every record of the name goes, whichever block of it is meant.
    edit_plan gone = plan_delete(first, "yard", &index, 2);
    ASSERT_TRUE(gone.done);
    // The change runs from the first YARD to the last, though place 2 was given: three records
    // before, and after it only MAIN, which lay between them.
    EXPECT_EQ(gone.change.position, 0);
    EXPECT_EQ(gone.change.before.size(), 3U);
    EXPECT_EQ(gone.change.after.size(), 1U);
}

TEST(ListIndex, ALargeListsNamesAreCountedAsASmallOnesAre)
{
    // Large enough for the names to be counted beside the roles.
    std::vector<std::string> names;
    // Each TWICE name falls on a multiple of 6 and again three records later: 0 and 3 both give
    // TWICE0, 69996 and 69999 both TWICE69996. Hence no N3, while N1 and N69998 occur once.
    for (int i = 0; i < 70000; ++i) {
        names.push_back(i % 3 == 0 ? "TWICE" + std::to_string(i % 6 == 0 ? i : i - 3)
                                   : "N" + std::to_string(i));
    }
    test_pool pool;
    block* first = make_list(&pool, names);
    list_index index = index_list(first);
    EXPECT_EQ(index_count(index), 70000);
    EXPECT_EQ(index_name_count(index, "N1"), 1);
    EXPECT_EQ(index_name_count(index, "TWICE0"), 2);
    EXPECT_EQ(index_name_count(index, "TWICE69996"), 2);
    EXPECT_EQ(index_name_count(index, "N3"), 0);
    EXPECT_EQ(index_role(index, 69998).record->name, std::string("N69998"));
    // The rows of a large layout with parts, made in two halves, are the relation's roles in order.
    std::string bytes;
    const std::string zeros = " 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\r\n";
    for (int i = 0; i < 70000; ++i) {
        std::string name = "B" + std::to_string(i);
        // Multiples of 997 below 70000 number 71, so the list has 70071 records, with the parts
        // spread thinly over its whole length.
        bool parted = i % 997 == 0;
        bytes += name + "   150.00 FEET 1 30 0 " + (parted ? "1 0 0 0" : "0 0 0 0") + zeros;
        if (parted) {
            bytes += name + "   150.00 FEET 1 30 0 0 1 0 0" + zeros;
        }
    }
    test_pool parted_pool;
    const block* parted = load_bytes(&parted_pool, bytes);
    list_index made = index_list(parted);
    // roles_of works out the same roles in a plain vector, which serves as the measure for the
    // index's rows.
    std::vector<record_role> roles = roles_of(parted);
    ASSERT_EQ(index_count(made), static_cast<long>(roles.size()));
    for (long k = 0; k < index_count(made); ++k) {
        record_role row = index_role(made, k);
        const record_role& role = roles[static_cast<std::size_t>(k)];
        ASSERT_EQ(row.record, role.record) << k;
        ASSERT_EQ(row.side, role.side) << k;
        ASSERT_EQ(row.owner_index, role.owner_index) << k;
        // Comparing the left side is enough here, as the layout above gives its blocks no other
        // parts.
        ASSERT_EQ(row.parts[0], role.parts[0]) << k;
    }
}
