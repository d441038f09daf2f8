/*
 * Checks the dialogue that enters, installs and deletes blocks by playing typed answers to it and
 * comparing the prompts and the resulting records. Each test hands converse a script and a lambda
 * that makes the calls; the text it returns is compared whole, so an extra, missing or reordered
 * prompt fails. Where the number of answers taken matters, the script has a surplus that
 * rest_of_input must find untouched. The list tests take their records from a test_pool and store
 * the returned head back in first, since installing into an empty list or deleting the first
 * record changes it.
 */
#include "menu/editing.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "support/console.h"
#include "support/lists.h"

using Names = std::vector<std::string>;

// Answers and prompts of a record's track data: CTC through track, no side tracks.
static const std::string ctc_answers = "150\nf\nc\n30\nn\nn\nn\nn\nn\n";
// Typed answers do not show up in the captured output, so consecutive prompts stand directly
// against each other in the expected text.
static const std::string length_to_speed =
    "Length of block (100.0 to 10000.0): Unit of length (M = Meter or F = Feet): "
    "CTC or ABS system for through track (C/A): Speed restriction on through track (5 to 60 mph): ";
// Expected only after an ABS answer, between the speed prompt and the side questions.
static const std::string through_direction =
    "Direction of track in ABS system (1 = Left to right\n \t\t\t\t  2 = Right to left\n"
    " \t\t\t\t  3 = Both directions): ";
// Side tracks word directions 1 and 2 as top and bottom, where the through track has left and
// right.
static const std::string side_direction =
    "Direction of track in ABS system (1 = Top to bottom\n \t\t\t\t  2 = Bottom to top\n"
    " \t\t\t\t  3 = Both directions): ";
static const std::string side_questions =
    "\nCross track exists (Y/N): \nTurnout from left to top exists (Y/N): "
    "\nTurnout from right to top exists (Y/N): \nTurnout from left to bottom exists (Y/N): "
    "\nTurnout from right to bottom exists (Y/N): ";
// With CTC the side questions follow the speed at once; the nine answers of ctc_answers match the
// four prompts and five questions here.
static const std::string ctc_prompts = length_to_speed + side_questions;
static const std::string part_questions =
    "\nLeft structure part of block (Y/N): \nRight structure part of block (Y/N): "
    "\nTop structure part of block (Y/N): \nBottom structure part of block (Y/N): ";

TEST(EnterTrackData, CtcTakesNineAnswersAndNoDirection)
{
    // The record starts with stale track data, a direction of 3 and an existing cross track, so
    // the zeros expected below show that entry clears what the answers do not call for.
    block record{};
    std::strcpy(record.name, "KEEP");
    record.left_part = 1;
    record.through_direction = 3;
    record.cross = {1, 1, 9, 9};
    std::string rest;
    std::string output = converse(ctc_answers + "rest\n", [&] {
        enter_track_data(&record);
        rest = rest_of_input();
    });
    EXPECT_EQ(output, ctc_prompts);
    EXPECT_EQ(rest, "rest\n");
    EXPECT_EQ(record.length, 150.0F);
    EXPECT_STREQ(record.unit, "FEET");
    EXPECT_EQ(record.through_signal, 1);
    EXPECT_EQ(record.through_speed, 30);
    EXPECT_EQ(record.through_direction, 0);
    EXPECT_EQ(record.cross.exists + record.cross.signal + record.cross.speed + record.cross.direction, 0);
    EXPECT_STREQ(record.name, "KEEP"); // not its business
    EXPECT_EQ(record.left_part, 1);
}

TEST(EnterTrackData, AbsTakesTenAnswersWithTheDirectionAfterTheSpeed)
{
    block record{};
    std::string rest;
    // Whole words serve as well as letters: "Meter" is stored as METER and "abs" gives signal 0.
    // The 3 after the speed is the extra answer that CTC does not take.
    std::string output = converse("2500.5\nMeter\nabs\n45\n3\nn\nn\nn\nn\nn\nrest\n", [&] {
        enter_track_data(&record);
        rest = rest_of_input();
    });
    EXPECT_EQ(output, length_to_speed + through_direction + side_questions);
    EXPECT_EQ(rest, "rest\n");
    EXPECT_EQ(record.length, 2500.5F);
    EXPECT_STREQ(record.unit, "METER");
    EXPECT_EQ(record.through_signal, 0);
    EXPECT_EQ(record.through_speed, 45);
    EXPECT_EQ(record.through_direction, 3);
}

TEST(EnterTrackData, NullDoesNothing)
{
    // An answer is waiting, yet no prompt may appear.
    std::string output = converse("150\n", [] { enter_track_data(nullptr); });
    EXPECT_EQ(output, "");
}

TEST(EnterSideTrack, AsksWhatTheAnswersCallFor)
{
    // The expected values stand in the order exists, signal, speed, direction. In the last case
    // "maybe" brings an error and the same question again; then 4 is refused as below the range
    // and 5, its lower limit, is taken.
    struct {
        const char* answers;
        std::string prompts;
        side_track expected;
    } cases[] = {
        {"n\n", "Q? ", {0, 0, 0, 0}},
        {"y\nc\n20\n",
         "Q? CTC or ABS system on track (C/A): Speed restriction on track (5 to 60 mph): ",
         {1, 1, 20, 0}},
        {"Y\nA\n15\n2\n",
         "Q? CTC or ABS system on track (C/A): Speed restriction on track (5 to 60 mph): " + side_direction,
         {1, 0, 15, 2}},
        {"maybe\ny\nc\n4\n5\n",
         "Q? \n\aError:\nQ? CTC or ABS system on track (C/A): Speed restriction on track (5 to 60 mph): "
         "\n\aError:\nSpeed restriction on track (5 to 60 mph): ",
         {1, 1, 5, 0}},
    };
    for (const auto& c : cases) {
        // No case expects a 7, so a field that is left unwritten shows up. After "n" all four must
        // have gone from 7 to 0.
        side_track side{7, 7, 7, 7};
        std::string output = converse(c.answers, [&] {
            enter_side_track("Q? ", &side.exists, &side.signal, &side.speed, &side.direction);
        });
        EXPECT_EQ(output, c.prompts) << c.answers;
        EXPECT_EQ(side.exists, c.expected.exists) << c.answers;
        EXPECT_EQ(side.signal, c.expected.signal) << c.answers;
        EXPECT_EQ(side.speed, c.expected.speed) << c.answers;
        EXPECT_EQ(side.direction, c.expected.direction) << c.answers;
    }
}

TEST(InstallBlock, ABlockWithoutPartsAddsOneRecord)
{
    test_pool pool;
    block* first = make_list(&pool, {"OLD"});
    // The name is cut at the blank and put in capitals: "yard 3" becomes YARD. The four n's after
    // the track data decline the parts.
    std::string output =
        converse("yard 3\n" + ctc_answers + "n\nn\nn\nn\n", [&] { first = install_block(first, &pool); });
    EXPECT_EQ(output, "\nEnter a block name: " + ctc_prompts + part_questions);
    EXPECT_EQ(list_names(first), (Names{"OLD", "YARD"}));
    const block* yard = first->next;
    EXPECT_EQ(yard->left_part + yard->right_part + yard->top_part + yard->bottom_part, 0);
}

TEST(InstallBlock, PartsFollowTheBlockInSideOrderWithTheirBackFlags)
{
    test_pool pool;
    block* first = nullptr;
    // Ten answers, ABS and in metres, so that the left part's record can be told from the bottom
    // one, which gets the CTC answers.
    std::string part_answers = "500\nm\na\n25\n1\nn\nn\nn\nn\nn\n";
    // All four part questions are answered before the data of the first part is asked for; the
    // sides declined, right and top, get no title and no prompts.
    std::string output = converse("main\n" + ctc_answers + "y\nn\nn\ny\n" + part_answers + ctc_answers,
                                  [&] { first = install_block(first, &pool); });
    EXPECT_EQ(output, "\nEnter a block name: " + ctc_prompts + part_questions +
                          "Data entry to the Left Structure of\nMAIN\n" + length_to_speed +
                          through_direction + side_questions +
                          "Data entry to the Bottom Structure of\nMAIN\n" + ctc_prompts);
    // Parts carry the block's own name and are never asked for one.
    ASSERT_EQ(list_names(first), (Names{"MAIN", "MAIN", "MAIN"}));
    const block* main = first;
    const block* left = main->next;
    const block* bottom = left->next;
    EXPECT_EQ(main->left_part, 1);
    EXPECT_EQ(main->bottom_part, 1);
    EXPECT_EQ(main->right_part + main->top_part, 0);
    // A part's flag points back to the block: seen from the left part, the block lies to the
    // right.
    EXPECT_EQ(left->right_part, 1);
    EXPECT_EQ(left->left_part + left->top_part + left->bottom_part, 0);
    EXPECT_STREQ(left->unit, "METER");
    EXPECT_EQ(left->through_direction, 1);
    EXPECT_EQ(bottom->top_part, 1);
    EXPECT_EQ(bottom->left_part + bottom->right_part + bottom->bottom_part, 0);
}

TEST(InstallBlock, FourPartsInTheOrderLeftRightTopBottom)
{
    test_pool pool;
    block* first = make_list(&pool, {"X"});
    std::string answers = "b\n" + ctc_answers + "y\ny\ny\ny\n";
    // The lengths 101 to 104 mark the parts in the order their answers were given, so the list
    // order can be read back from the records.
    for (const char* length : {"101", "102", "103", "104"}) {
        answers += std::string(length) + "\nf\nc\n30\nn\nn\nn\nn\nn\n";
    }
    converse(answers, [&] { first = install_block(first, &pool); });
    ASSERT_EQ(list_names(first), (Names{"X", "B", "B", "B", "B", "B"}));
    // Skips X and the block itself to reach the first part.
    const block* part = first->next->next;
    struct {
        float length;
        int left, right, top, bottom;
    } expected[] = {{101, 0, 1, 0, 0}, {102, 1, 0, 0, 0}, {103, 0, 0, 0, 1}, {104, 0, 0, 1, 0}};
    // Each part has just the flag opposite to its side: 101 is the left part with right set, 103
    // the top part with bottom set.
    for (const auto& e : expected) {
        ASSERT_NE(part, nullptr);
        EXPECT_EQ(part->length, e.length);
        EXPECT_EQ(part->left_part, e.left) << e.length;
        EXPECT_EQ(part->right_part, e.right) << e.length;
        EXPECT_EQ(part->top_part, e.top) << e.length;
        EXPECT_EQ(part->bottom_part, e.bottom) << e.length;
        part = part->next;
    }
}

TEST(InstallBlock, ANameInUseAddsNewRecords)
{
    test_pool pool;
    block* first = make_list(&pool, {"YARD", "MAIN"});
    // The existing YARD is neither replaced nor joined by its namesake; the new record goes to the
    // end, after MAIN.
    converse("YARD\n" + ctc_answers + "n\nn\nn\nn\n", [&] { first = install_block(first, &pool); });
    EXPECT_EQ(list_names(first), (Names{"YARD", "MAIN", "YARD"}));
}

TEST(InstallBlock, EndOfInputBeforeTheNameLeavesTheListAlone)
{
    test_pool pool;
    block* first = make_list(&pool, {"A"});
    block* before = first;
    std::string output = converse("", [&] { first = install_block(first, &pool); });
    EXPECT_EQ(first, before);
    EXPECT_EQ(list_names(first), Names{"A"});
    EXPECT_EQ(output, "\nEnter a block name: ");
}

TEST(InstallBlock, EndOfInputInAPartAsksNothingMore)
{
    test_pool pool;
    block* first = nullptr;
    // Input ends after the left part's length. The unit is still asked for, as that is where the
    // end is met; then neither the remaining prompts nor the right part's title may appear, though
    // the right part was answered y.
    std::string output =
        converse("b\n" + ctc_answers + "y\ny\nn\nn\n150\n", [&] { first = install_block(first, &pool); });
    EXPECT_EQ(output, "\nEnter a block name: " + ctc_prompts + part_questions +
                          "Data entry to the Left Structure of\nB\nLength of block (100.0 to 10000.0): "
                          "Unit of length (M = Meter or F = Feet): ");
}

TEST(DeleteBlock, RemovesEveryRecordOfTheNameWhereverItStands)
{
    test_pool pool;
    // Matching records need not be adjacent. Y Y A Y B Y Y has a run at the head, one in the
    // middle and a run at the tail, and must leave A, B.
    struct {
        const char* name;
        Names before;
        const char* answer;
        Names after;
    } cases[] = {
        {"a block and its two parts in the middle", {"A", "B", "B", "B", "C"}, "b", {"A", "C"}},
        {"the only record", {"A"}, "a", {}},
        {"the first record", {"A", "B", "C"}, "A", {"B", "C"}},
        {"the last record", {"A", "B", "C"}, "c", {"A", "B"}},
        {"a middle record", {"A", "B", "C"}, "b", {"A", "C"}},
        {"two blocks of one name", {"Y", "Y", "A", "Y", "B", "Y", "Y"}, "y", {"A", "B"}},
        {"every record", {"Z", "Z", "Z"}, "z", {}},
        {"first and last", {"Q", "A", "Q"}, "q", {"A"}},
        {"the name is cut at the blank", {"YARD", "MAIN"}, "yard 3", {"MAIN"}},
    };
    for (const auto& c : cases) {
        block* first = make_list(&pool, c.before);
        std::string output =
            converse(std::string(c.answer) + "\n", [&] { first = delete_block(first, &pool); });
        EXPECT_EQ(output, "Enter name of block to be deleted: ") << c.name;
        EXPECT_EQ(list_names(first), c.after) << c.name;
        if (first != nullptr) {
            const block* last = first;
            while (last->next != nullptr) {
                last = last->next;
            }
            EXPECT_EQ(last->next, nullptr) << c.name;
        }
    }
}

TEST(DeleteBlock, AMissingNameLeavesTheListAndPauses)
{
    test_pool pool;
    // The answer is put in capitals but the record's name is compared as it stands, so "yard"
    // misses a record named yard. YARD does not match YARDS either, since whole names are
    // compared.
    struct {
        const char* name;
        Names before;
        const char* answer;
    } cases[] = {
        {"empty list", {}, "a"},
        {"missing name", {"A", "B"}, "c"},
        {"lower case in the file", {"yard"}, "yard"},
        {"a prefix", {"YARDS"}, "yard"},
    };
    for (const auto& c : cases) {
        block* first = make_list(&pool, c.before);
        block* before = first;
        std::string rest;
        // The pause takes a single character, the x, and leaves "more" for the next read.
        std::string output = converse(std::string(c.answer) + "\nxmore\n", [&] {
            first = delete_block(first, &pool);
            rest = rest_of_input();
        });
        EXPECT_EQ(output, "Enter name of block to be deleted: \aError: Block not found.\n"
                          "\nPlease press the Enter key to continue..\n")
            << c.name;
        EXPECT_EQ(rest, "more\n") << c.name;
        EXPECT_EQ(first, before) << c.name;
        EXPECT_EQ(list_names(first), c.before) << c.name;
    }
}

TEST(DeleteBlock, EndOfInputDeletesNothingAndSaysNothing)
{
    test_pool pool;
    // A name that was never typed must not match this record, and the end of input brings neither
    // the error nor the pause of a missing block.
    block* first = make_list(&pool, {""}); // a blank line of a file gives a record with no name
    std::string output = converse("", [&] { first = delete_block(first, &pool); });
    EXPECT_EQ(output, "Enter name of block to be deleted: ");
    EXPECT_EQ(list_names(first), Names{""});
}
