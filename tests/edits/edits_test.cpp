// The edits as a table of cases: each planned on a small layout, made, and
// checked against the file it must save to, the list's conventions (as
// `check` sees them), and its undo, which must give back the same bytes.
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "edits/edits.h"
#include "services/check.h"
#include "support/folder.h"
#include "support/lists.h"
#include "support/memory_file.h"

namespace {

// The side-track end of a record line: twenty numbers in groups of four, each group exists,
// signal, speed, direction. The cross track comes first and left_to_top second, so twenty zeros
// mean a record without side tracks. The line ends in CR LF, which the byte comparisons count too.
const std::string zeros20 = " 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\r\n";
// MAIN with a left and a bottom part, then YARD.
const std::string layout =
    "MAIN  1234.50 FEET 1 40 0 1 0 0 1 1 1 40 0" + std::string(" 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\r\n") +
    "MAIN   500.00 METER 0 25 3 0 1 0 0" + zeros20 + "MAIN   500.00 METER 0 25 3 0 0 1 0" + zeros20 +
    "YARD   150.00 FEET 0 15 3 0 0 0 0" + zeros20;

// The problems `check` finds in `bytes` that are about how blocks and
// parts fit together.
std::vector<std::string> structure_problems(const std::string& bytes)
{
    // The check reads a path, not memory, so the bytes go through a real file in a folder of their
    // own.
    std::filesystem::path folder = make_temporary_folder("edits-");
    std::string path = (folder / "check.dat").string();
    // The stream is a temporary, closed and flushed at the end of this statement, so the check
    // below sees the whole file. Binary mode keeps the CR LF endings as they are on any platform.
    std::ofstream(path, std::ios::binary) << bytes;
    std::vector<file_problem> problems;
    long lines = 0;
    // EXPECT rather than ASSERT: a fatal assertion needs a function returning void, and going on
    // lets the folder be removed even when the check fails.
    EXPECT_TRUE(check_file(path.c_str(), &problems, &lines)) << path;
    std::filesystem::remove_all(folder);
    std::vector<std::string> found;
    for (const file_problem& p : problems) {
        // Problems are picked by words of their messages, so a change to the wording in `check`
        // would make this filter pass over them without a sign. Problems of other kinds, such as a
        // value out of range, are dropped here.
        if (p.message.find("structure part") != std::string::npos ||
            p.message.find("second block") != std::string::npos) {
            found.push_back(p.message);
        }
    }
    return found;
}

} // namespace

// In the expected bytes signal 1 is CTC and 0 is ABS, and direction is 1 left to right, 2 right to
// left, 3 both, or 0 under CTC. The four flags after the direction stand for left, right, top and
// bottom. A block's own record flags the sides that have a part, and a part's record flags the
// side facing its block, so a left part carries 0 1 0 0.
TEST(Edits, EachEditSavesAsMeantKeepsTheConventionsAndUndoesExactly)
{
    // The plan is held as a function because it needs a loaded list, which exists only once the
    // loop reaches the case. The number after the name picks the record: -1 the block itself, 0 to
    // 3 its left, right, top or bottom part.
    struct {
        const char* name;
        std::function<edit_plan(const block*)> plan;
        std::string saved; // the whole file after the edit
    } cases[] = {
        {"set a block's speed",
         [](const block* f) { return plan_set(f, "main", -1, values({"through_speed=45"})); },
         "MAIN  1234.50 FEET 1 45 0 1 0 0 1 1 1 40 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\r\n" +
             layout.substr(layout.find("\r\n") + 2)},
        {"set a part's speed and direction",
         [](const block* f) {
             // Side 3 is the bottom part, the record whose top flag is set. Only its speed and
             // direction change, 25 3 to 20 1; its signal stays ABS, under which direction 1 is
             // allowed.
             return plan_set(f, "MAIN", 3, values({"through_speed=20", "through_direction=1"}));
         },
         layout.substr(0, layout.find("MAIN   500.00 METER 0 25 3 0 0 1 0")) +
             "MAIN   500.00 METER 0 20 1 0 0 1 0" + zeros20 + "YARD   150.00 FEET 0 15 3 0 0 0 0" + zeros20},
        {"CTC clears the direction",
         [](const block* f) { return plan_set(f, "yard", -1, values({"through_signal=CTC"})); },
         layout.substr(0, layout.find("YARD")) + "YARD   150.00 FEET 1 15 0 0 0 0 0" + zeros20},
        {"a cross track removed clears its values",
         [](const block* f) { return plan_set(f, "main", -1, values({"cross_exists=0"})); },
         "MAIN  1234.50 FEET 1 40 0 1 0 0 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\r\n" +
             layout.substr(layout.find("\r\n") + 2)},
        {"a turnout added with its values",
         [](const block* f) {
             // The turnout goes from 0 0 0 0 to 1 0 10 2 in the second group of four. ABS is saved
             // as 0, so the exists number is what tells this track from an absent one.
             return plan_set(f, "yard", -1,
                             values({"left_to_top_exists=1", "left_to_top_signal=ABS", "left_to_top_speed=10",
                                     "left_to_top_direction=2"}));
         },
         layout.substr(0, layout.find("YARD")) +
             "YARD   150.00 FEET 0 15 3 0 0 0 0 0 0 0 0 1 0 10 2 0 0 0 0 0 0 0 0 0 0 0 0\r\n"},
        {"length and unit",
         [](const block* f) {
             std::vector<field_value> both = values({"length=250", "unit=meter"});
             return plan_set(f, "yard", -1, both);
         },
         layout.substr(0, layout.find("YARD")) + "YARD   250.00 METER 0 15 3 0 0 0 0" + zeros20},
        {"the words the forms take",
         [](const block* f) {
             // The words and their codes: m gives METER, Right to left gives 2, yes gives 1, abs
             // gives 0, +010 gives 10 and both gives 3. The cross track is therefore saved as 1 0
             // 10 3, with no trace of the plus sign or the leading zero.
             return plan_set(f, "yard", -1,
                             values({"unit=m", "through_direction=Right to left", "cross_exists=yes",
                                     "cross_signal=abs", "cross_speed=+010", "cross_direction=both"}));
         },
         layout.substr(0, layout.find("YARD")) +
             "YARD   150.00 METER 0 15 2 0 0 0 0 1 0 10 3 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\r\n"},
        {"add a block",
         [](const block* f) {
             // The new block goes after the last record. Its name is saved in capitals and its
             // length with two decimals, so spur and 120.5 become SPUR and 120.50.
             return plan_add_block(f, "spur",
                                   values({"length=120.5", "unit=FEET", "through_signal=0",
                                           "through_speed=10", "through_direction=3"}));
         },
         layout + "SPUR   120.50 FEET 0 10 3 0 0 0 0" + zeros20},
        {"add a part between two",
         [](const block* f) {
             // The top part is placed after the left one and before the bottom one, keeping the
             // order of sides. MAIN's flags go from 1 0 0 1 to 1 0 1 1, and the new record carries
             // 0 0 0 1, since its block lies below it. No direction is given, and under CTC it is
             // saved as 0.
             return plan_add_part(
                 f, "main", 2, values({"length=300", "unit=FEET", "through_signal=CTC", "through_speed=30"}));
         },
         "MAIN  1234.50 FEET 1 40 0 1 0 1 1 1 1 40 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\r\n"
         "MAIN   500.00 METER 0 25 3 0 1 0 0" +
             zeros20 + "MAIN   300.00 FEET 1 30 0 0 0 0 1" + zeros20 + "MAIN   500.00 METER 0 25 3 0 0 1 0" +
             zeros20 + "YARD   150.00 FEET 0 15 3 0 0 0 0" + zeros20},
        {"add a part to a lone block",
         [](const block* f) {
             // YARD has no parts, so the new record goes straight after it. YARD's right flag and
             // the part's left flag are set by the one edit: 0 1 0 0 and 1 0 0 0.
             return plan_add_part(
                 f, "yard", 1, values({"length=300", "unit=FEET", "through_signal=1", "through_speed=30"}));
         },
         layout.substr(0, layout.find("YARD")) + "YARD   150.00 FEET 0 15 3 0 1 0 0" + zeros20 +
             "YARD   300.00 FEET 1 30 0 1 0 0 0" + zeros20},
        {"remove a part", [](const block* f) { return plan_remove_part(f, "main", 0); },
         "MAIN  1234.50 FEET 1 40 0 0 0 0 1 1 1 40 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\r\n"
         "MAIN   500.00 METER 0 25 3 0 0 1 0" +
             zeros20 + "YARD   150.00 FEET 0 15 3 0 0 0 0" + zeros20},
        {"rename with the parts", [](const block* f) { return plan_rename(f, "main", "trunk"); },
         "TRUNK  1234.50 FEET 1 40 0 1 0 0 1 1 1 40 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\r\n"
         "TRUNK   500.00 METER 0 25 3 0 1 0 0" +
             zeros20 + "TRUNK   500.00 METER 0 25 3 0 0 1 0" + zeros20 + "YARD   150.00 FEET 0 15 3 0 0 0 0" +
             zeros20},
        {"delete with the parts", [](const block* f) { return plan_delete(f, "main"); },
         "YARD   150.00 FEET 0 15 3 0 0 0 0" + zeros20},
        {"delete the last", [](const block* f) { return plan_delete(f, "yard"); },
         layout.substr(0, layout.find("YARD"))},
    };
    // A fresh pool and list for each case, so that no case builds on the edit of the one before.
    for (const auto& c : cases) {
        test_pool pool;
        block* first = load_bytes(&pool, layout);
        edit_plan plan = c.plan(first);
        // Fatal, because a refused plan has no change worth applying; the refusal is printed to
        // say why. It also ends the test, so the cases after it do not run.
        ASSERT_TRUE(plan.done) << c.name << ": " << plan.refusal;
        // The head of the list is passed by address, since an edit may replace or remove the first
        // record, as deleting MAIN does.
        ASSERT_TRUE(apply_edit(&first, &pool, plan.change)) << c.name;
        EXPECT_EQ(save_bytes(first), c.saved) << c.name;
        // Compared with an empty list rather than tested for emptiness, so that a failure prints
        // the messages found.
        EXPECT_EQ(structure_problems(save_bytes(first)), std::vector<std::string>{}) << c.name;
        // The undo is made from the same change as the edit, with no second plan. It has to give
        // back what the edit cleared as well, such as the cross track's 1 1 40 0 after
        // cross_exists=0.
        ASSERT_TRUE(apply_edit(&first, &pool, inverse_of(plan.change))) << c.name;
        EXPECT_EQ(save_bytes(first), layout) << c.name;
        // And again, as a redo.
        ASSERT_TRUE(apply_edit(&first, &pool, plan.change)) << c.name;
        EXPECT_EQ(save_bytes(first), c.saved) << c.name;
    }
}

TEST(Edits, ARefusedEditNamesTheFieldTheValueAndTheRule)
{
    // The messages are compared whole, so wording and punctuation count. A value in quotes is the
    // text as typed; a number without quotes is one the record already held. The large numbers are
    // chosen to look lawful if cut to 16 bits: 65546 - 65536 is 10, a valid speed, and 65537 -
    // 65536 is 1, a valid direction.
    struct {
        const char* name;
        std::function<edit_plan(const block*)> plan;
        std::string refusal;
    } cases[] = {
        {"speed too high",
         [](const block* f) { return plan_set(f, "main", -1, values({"through_speed=70"})); },
         "through_speed: '70' is outside 5 to 60"},
        // Five digits were once cut to 16 bits before the rule: 65566 became 30.
        {"five digits never wrap",
         [](const block* f) { return plan_set(f, "main", -1, values({"through_speed=65566"})); },
         "through_speed: '65566' is outside 5 to 60"},
        {"nor more than 64 bits",
         [](const block* f) {
             // Twenty digits, above the 64-bit limit of about 1.8 times 10 to the 19th. The value
             // must still be reported as out of range, with its digits unchanged, and not as
             // something other than an integer.
             return plan_set(f, "main", -1, values({"through_speed=99999999999999999999"}));
         },
         "through_speed: '99999999999999999999' is outside 5 to 60"},
        {"nor on a side track",
         [](const block* f) { return plan_set(f, "main", -1, values({"cross_speed=65546"})); },
         "cross_speed: '65546' is outside 5 to 60"},
        {"a direction beyond its codes",
         [](const block* f) { return plan_set(f, "yard", -1, values({"through_direction=65537"})); },
         "through_direction: '65537' is outside 1 to 3"},
        {"a direction's words belong to its track",
         [](const block* f) { return plan_set(f, "yard", -1, values({"through_direction=top to bottom"})); },
         "through_direction: 'top to bottom' is not 1 left to right, 2 right to left, 3 both or 0"},
        {"exists is yes or no",
         [](const block* f) { return plan_set(f, "yard", -1, values({"cross_exists=maybe"})); },
         "cross_exists: 'maybe' is not yes, no, 1 or 0"},
        {"a unit by a letter it does not begin with",
         [](const block* f) { return plan_set(f, "main", -1, values({"unit=yards"})); },
         "unit: 'yards' is neither FEET nor METER"},
        {"a huge value is quoted cut",
         [](const block* f) { return plan_set(f, "main", -1, values({"unit=" + std::string(1000, 'y')})); },
         "unit: '" + std::string(40, 'y') + "'... (cut) is neither FEET nor METER"},
        {"speed no number",
         [](const block* f) { return plan_set(f, "main", -1, values({"through_speed=fast"})); },
         "through_speed: 'fast' is not an integer"},
        {"a name is no field to set",
         [](const block* f) { return plan_set(f, "main", -1, values({"name=TRUNK"})); },
         "name: a name is changed with rename"},
        {"a length that runs on past a blank",
         [](const block* f) { return plan_set(f, "main", -1, values({"length=150 3"})); },
         "length: '150 3' is not a number"},
        {"length too short", [](const block* f) { return plan_set(f, "main", -1, values({"length=99.9"})); },
         "length: '99.9' is outside 100 to 10000"},
        {"unit unknown", [](const block* f) { return plan_set(f, "main", -1, values({"unit=YARDS"})); },
         "unit: 'YARDS' is neither FEET nor METER"},
        {"signal word",
         [](const block* f) { return plan_set(f, "main", -1, values({"through_signal=DCC"})); },
         "through_signal: 'DCC' is not CTC, ABS, 1 or 0"},
        {"ABS needs a direction",
         [](const block* f) { return plan_set(f, "main", -1, values({"through_signal=ABS"})); },
         "through_direction: 0 is outside 1 to 3 under ABS (1 left to right, 2 right to left, 3 both)"},
        {"CTC takes no direction",
         [](const block* f) {
             // YARD's stored direction 3 would be cleared without a word if only the signal were
             // set to CTC. A direction typed alongside CTC is a contradiction instead, and is
             // refused.
             return plan_set(f, "yard", -1, values({"through_signal=1", "through_direction=2"}));
         },
         "through_direction: '2' must be 0 under CTC"},
        {"a side track needs its values",
         [](const block* f) { return plan_set(f, "yard", -1, values({"cross_exists=1"})); },
         "cross_exists=yes needs cross_signal and cross_speed"},
        {"an absent side track has none",
         [](const block* f) { return plan_set(f, "yard", -1, values({"cross_speed=20"})); },
         "cross_speed: '20' must be 0 when the side track does not exist"},
        {"a flag", [](const block* f) { return plan_set(f, "yard", -1, values({"left_part=1"})); },
         "left_part: a side's flag follows its structure part: add or remove the part"},
        {"no such column", [](const block* f) { return plan_set(f, "yard", -1, values({"colour=red"})); },
         "colour: is no column of a data file"},
        {"a column misspelt",
         [](const block* f) { return plan_set(f, "yard", -1, values({"thru_speed=20"})); },
         "thru_speed: is no column of a data file (did you mean 'through_speed'?)"},
        {"no such block",
         [](const block* f) { return plan_set(f, "spur", -1, values({"through_speed=20"})); },
         "no block is named 'SPUR'"},
        {"no such part", [](const block* f) { return plan_set(f, "main", 1, values({"through_speed=20"})); },
         "block 'MAIN' has no right structure part"},
        {"add without a speed",
         [](const block* f) {
             // This case and the three after it each leave out one required field. The direction
             // is missing here as well but is not asked for, because CTC takes none.
             return plan_add_block(f, "spur", values({"length=120", "unit=FEET", "through_signal=CTC"}));
         },
         "through_speed: is required"},
        {"add without a length",
         [](const block* f) {
             return plan_add_block(f, "spur", values({"unit=FEET", "through_signal=CTC", "through_speed=5"}));
         },
         "length: is required"},
        {"add without a unit",
         [](const block* f) {
             return plan_add_block(f, "spur",
                                   values({"length=120", "through_signal=CTC", "through_speed=5"}));
         },
         "unit: is required"},
        {"add without signalling",
         [](const block* f) {
             return plan_add_block(f, "spur", values({"length=120", "unit=FEET", "through_speed=5"}));
         },
         "through_signal: is required"},
        {"add ABS without a direction",
         [](const block* f) {
             // The same lack of a direction is an error under ABS, so whether that field is
             // required depends on the signal given.
             return plan_add_block(
                 f, "spur", values({"length=120", "unit=FEET", "through_signal=ABS", "through_speed=5"}));
         },
         "through_direction: is required under ABS"},
        // A side track switched on asks for the values it lacks by name.
        {"add a cross track with no values",
         [](const block* f) {
             // The missing fields are named together, and the direction is not among them: whether
             // it is needed is known only once the signal is.
             return plan_add_block(f, "spur",
                                   values({"length=120", "unit=FEET", "through_signal=CTC", "through_speed=5",
                                           "cross_exists=yes"}));
         },
         "cross_exists=yes needs cross_signal and cross_speed"},
        {"add an ABS cross track without its direction",
         [](const block* f) {
             return plan_add_block(f, "spur",
                                   values({"length=120", "unit=FEET", "through_signal=CTC", "through_speed=5",
                                           "cross_exists=yes", "cross_signal=ABS", "cross_speed=20"}));
         },
         "cross_exists=yes needs cross_direction"},
        {"a turnout switched on by set",
         [](const block* f) { return plan_set(f, "yard", -1, values({"left_to_top_exists=yes"})); },
         "left_to_top_exists=yes needs left_to_top_signal and left_to_top_speed"},
        {"a value given for a track switched on is judged as typed",
         [](const block* f) {
             // Signal and speed are both given, and CTC needs no direction, so nothing is missing
             // and the range rule speaks instead.
             return plan_set(f, "yard", -1,
                             values({"cross_exists=yes", "cross_signal=CTC", "cross_speed=99"}));
         },
         "cross_speed: '99' is outside 5 to 60"},
        {"add a name in use",
         [](const block* f) {
             // The name is typed in small letters and still clashes, because names are compared in
             // capitals; the message shows it that way too.
             return plan_add_block(
                 f, "yard", values({"length=120", "unit=FEET", "through_signal=CTC", "through_speed=5"}));
         },
         "name: 'YARD' is in use"},
        {"add a name too long",
         [](const block* f) {
             // Twelve letters, one over the limit. Unlike a clash of names, this message quotes
             // the name as it was typed.
             return plan_add_block(
                 f, "abcdefghijkl",
                 values({"length=120", "unit=FEET", "through_signal=CTC", "through_speed=5"}));
         },
         "name: 'abcdefghijkl' is longer than 11 characters"},
        {"a part on a side taken",
         [](const block* f) {
             // Side 0 is the left, where MAIN already has a part.
             return plan_add_part(
                 f, "main", 0, values({"length=120", "unit=FEET", "through_signal=CTC", "through_speed=5"}));
         },
         "block 'MAIN' has a left structure part"},
        {"rename onto a name in use", [](const block* f) { return plan_rename(f, "main", "yard"); },
         "name: 'YARD' is in use"},
        {"rename to two words", [](const block* f) { return plan_rename(f, "main", "new name"); },
         "name: 'new name' is not one word"},
        {"remove a part that is not there", [](const block* f) { return plan_remove_part(f, "yard", 2); },
         "block 'YARD' has no top structure part"},
    };
    for (const auto& c : cases) {
        test_pool pool;
        block* first = load_bytes(&pool, layout);
        edit_plan plan = c.plan(first);
        // Not fatal, so that one wrong case does not hide the results of the rest.
        EXPECT_FALSE(plan.done) << c.name;
        EXPECT_EQ(plan.refusal, c.refusal) << c.name;
        // Planning must leave the list as it was, so a caller can drop a refused plan with nothing
        // to undo.
        EXPECT_EQ(save_bytes(first), layout) << c.name;
    }
}

TEST(Edits, DeleteRemovesEveryRecordOfTheNameAsTheMenuDoes)
{
    // MAIN with a left part, YARD, then a second MAIN with a right part.
    const std::string twice =
        "MAIN  1234.50 FEET 1 40 0 1 0 0 0" + zeros20 + "MAIN   500.00 METER 0 25 3 0 1 0 0" + zeros20 +
        "YARD   150.00 FEET 0 15 3 0 0 0 0" + zeros20 + "MAIN   300.00 FEET 1 40 0 0 1 0 0" + zeros20 +
        "MAIN   200.00 FEET 1 40 0 1 0 0 0" + zeros20;
    test_pool pool;
    block* first = load_bytes(&pool, twice);
    edit_plan plan = plan_delete(first, "main");
    ASSERT_TRUE(plan.done) << plan.refusal;
    // Four records go: the first MAIN with its left part and the second with its right part.
    // Taking the difference leaves the count right even if the change also carries records it
    // keeps, such as YARD between them.
    EXPECT_EQ(plan.change.before.size() - plan.change.after.size(), 4U);
    ASSERT_TRUE(apply_edit(&first, &pool, plan.change));
    EXPECT_EQ(save_bytes(first), "YARD   150.00 FEET 0 15 3 0 0 0 0" + zeros20);
    // The undo has to put the records back on both sides of YARD, not merely return four of them.
    ASSERT_TRUE(apply_edit(&first, &pool, inverse_of(plan.change)));
    EXPECT_EQ(save_bytes(first), twice);
    // From the block's place (as the editor asks), its part three records on and another MAIN after:
    // the records between are kept and the last MAIN goes too.
    const std::string apart =
        "MAIN  1234.50 FEET 1 40 0 1 0 0 0" + zeros20 + "YARD   150.00 FEET 0 15 3 0 0 0 0" + zeros20 +
        "SPUR   150.00 FEET 0 15 3 0 0 0 0" + zeros20 + "EAST   150.00 FEET 0 15 3 0 0 0 0" + zeros20 +
        "MAIN   500.00 METER 0 25 3 0 1 0 0" + zeros20 + "MAIN   300.00 FEET 1 40 0 0 0 0 0" + zeros20;
    block* second = load_bytes(&pool, apart);
    edit_plan from_place = plan_delete(second, "MAIN", nullptr, 0);
    ASSERT_TRUE(from_place.done) << from_place.refusal;
    ASSERT_TRUE(apply_edit(&second, &pool, from_place.change));
    // Records 0, 4 and 5 are gone. The three left keep their order, though they stood between MAIN
    // and its part.
    EXPECT_EQ(save_bytes(second), "YARD   150.00 FEET 0 15 3 0 0 0 0" + zeros20 +
                                      "SPUR   150.00 FEET 0 15 3 0 0 0 0" + zeros20 +
                                      "EAST   150.00 FEET 0 15 3 0 0 0 0" + zeros20);
}

TEST(Edits, ASideWhoseFlagIsSetTakesNoPartEvenWithoutOne)
{
    test_pool pool;
    // The left flag is set, but no part record follows. The flag alone decides that the side is
    // taken, so the refusal reads the same as for a real part.
    block* first = load_bytes(&pool, "YARD   150.00 FEET 0 15 3 1 0 0 0" + zeros20);
    edit_plan plan = plan_add_part(
        first, "yard", 0, values({"length=120", "unit=FEET", "through_signal=CTC", "through_speed=5"}));
    EXPECT_FALSE(plan.done);
    EXPECT_EQ(plan.refusal, "block 'YARD' has a left structure part");
}

TEST(Edits, AnEditThatDoesNotFitTheListChangesNothing)
{
    test_pool pool;
    block* first = load_bytes(&pool, layout);
    edit_plan plan = plan_delete(first, "yard");
    ASSERT_TRUE(plan.done);
    // The change states the records it expects to find as well as those it leaves. A redo after an
    // undo fits for that reason, while a second run straight after the first does not.
    ASSERT_TRUE(apply_edit(&first, &pool, plan.change));
    // The same edit again finds no YARD where it expects one.
    EXPECT_FALSE(apply_edit(&first, &pool, plan.change));
    // The failed attempt must leave the list exactly as the first delete left it.
    EXPECT_EQ(save_bytes(first), layout.substr(0, layout.find("YARD")));
}

TEST(Edits, ASetJudgesTheTracksItTouchesAsAWholeAndNoOther)
{
    // A hand-made cross track beyond the rules: CTC at 99 mph.
    test_pool pool;
    // The cross track is 1 1 99 0: it exists, under CTC, at speed 99, above the limit of 60.
    block* list = load_bytes(&pool, "MAIN  1234.50 FEET 1 40 0 0 0 0 0 1 1 99 0" +
                                        std::string(" 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\r\n"));
    // The first two cases touch the through track and a turnout, so the bad speed is not looked
    // at. The third replaces it with 30 and passes. The last sets only the signal, yet the cross
    // track is then judged whole, and the stored 99 is refused, without quotes since nobody typed
    // it.
    const struct {
        std::vector<std::string> given;
        std::string refusal; // "": planned
    } cases[] = {
        {{"through_speed=30"}, ""},
        {{"left_to_top_exists=0"}, ""},
        {{"cross_speed=30"}, ""},
        {{"cross_signal=CTC"}, "cross_speed: 99 is outside 5 to 60"},
    };
    // One list serves all the cases, since they only plan and never apply.
    for (const auto& c : cases) {
        edit_plan plan = plan_set(list, "main", -1, values(c.given));
        EXPECT_EQ(plan.done, c.refusal.empty()) << c.given[0] << ": " << plan.refusal;
        EXPECT_EQ(plan.refusal, c.refusal) << c.given[0];
    }
}

TEST(Edits, AFieldValueNeedsANameBeforeItsEquals)
{
    // The same variable is reused throughout, so it is read only after a call that returned true.
    field_value given;
    EXPECT_FALSE(parse_field_value("=5", &given));
    EXPECT_FALSE(parse_field_value("speed", &given));
    ASSERT_TRUE(parse_field_value("x=5", &given));
    EXPECT_EQ(given.field, "x");
    EXPECT_EQ(given.value, "5");
    // The split is at the first equals sign; later ones belong to the value.
    ASSERT_TRUE(parse_field_value("unit=a=b", &given));
    EXPECT_EQ(given.value, "a=b");
}
