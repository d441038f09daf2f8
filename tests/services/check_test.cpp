/*
 * Writes small data files of block lines, runs check_file over them and compares the problems it
 * reports with the ones expected. Sample lines and line_with supply the text, and the fixture's
 * check turns each reported problem into a string of line number and message. One test walks a
 * table of short files, mostly with a single fault each; the other builds a file of thousands of
 * lines and counts its lines as it goes. Both compare whole lists, so a missing, extra or
 * reordered problem fails as surely as a wrong message.
 */
#include "services/check.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "support/folder.h"

using namespace std::string_literals;

namespace {

// The fourth integer is the block's left_part, set to 1 here, so this line is sound only when a
// structure part named MAIN follows. Used alone it gives exactly that problem.
const std::string sound_block =
    "MAIN  1234.50 FEET 1 40 0 1 0 0 0 1 1 40 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\r\n";
// It has the same name as the block above without counting as a second block, because its fifth
// integer, right_part, is 1 and points back at the block. With that integer 0, the table expects a
// problem on the part's line.
const std::string sound_part =
    "MAIN   500.00 METER 0 25 3 0 1 0 0 0 0 0 0 1 0 30 2 0 0 0 0 0 0 0 0 0 0 0 0\r\n";
// All its part flags are 0, so it needs no line after it and can go before or after the others.
// Used twice in one file, the second copy is itself a problem.
const std::string other = "YARD   150.00 FEET 1 30 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\r\n";

// A line whose 27 integers begin with `integers`, the rest 0.
std::string line_with(const std::string& head, std::vector<int> integers)
{
    // Callers list integers only up to the last one that matters: {1, 30} becomes 1 30 and 25
    // zeros. More than 27 would be cut without notice, so text after the last field has to be
    // tested with a line written by hand.
    integers.resize(27, 0);
    std::string line = head;
    for (int value : integers) {
        line += " " + std::to_string(value);
    }
    // Each line carries its own line end, so joined lines number from 1 in the order they are
    // joined.
    return line + "\r\n";
}

} // namespace

class CheckTest : public TempFolder {
  protected:
    // Returns strings such as "2: a blank line", in the order check_file gave them, so a case can
    // state line and message together.
    std::vector<std::string> check(const std::string& contents)
    {
        // The name is the same on every call, so a loop of cases relies on each call's contents
        // replacing those of the call before.
        put_file("x.dat", contents);
        std::vector<file_problem> problems;
        long lines = 0;
        // A true result means the file could be checked, not that it is sound: cases with problems
        // expect it too. EXPECT_TRUE is needed because ASSERT_TRUE cannot be used in a function
        // that returns a value.
        EXPECT_TRUE(check_file("x.dat", &problems, &lines));
        std::vector<std::string> found;
        for (const file_problem& p : problems) {
            found.push_back(std::to_string(p.line) + ": " + p.message);
        }
        return found;
    }
};

TEST_F(CheckTest, FindsEveryKindOfProblemOnItsLine)
{
    // After a signal and a speed these complete the 27 integers. Where the case writes x straight
    // before them, the speed field reads x0, which is not a number.
    const std::string zeros25 = "0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0";
    struct {
        const char* name;
        // A std::string rather than a char pointer, because the NUL case holds a zero byte in
        // mid-line; its literal takes the s suffix so that the text after that byte is kept.
        std::string contents;
        // One wrong value can give two problems. A speed of 70000 does not fit 16 bits, and what
        // is left of it, 70000 - 65536 = 4464, is then judged against 5 to 60.
        std::vector<std::string> problems;
    } cases[] = {
        {"a sound file", sound_block + sound_part + other, {}},
        {"an empty file", "", {}},
        {"a field missing", other + "SHORT 150 FEET 1 30\r\n", {"2: field 6 (through_direction) is missing"}},
        {"not a number",
         other + "A 150 FEET 1 x" + zeros25 + "\r\n",
         {"2: field 5 (through_speed) is not a number"}},
        {"a name cut to its field",
         "ABCDEFGHIJKLM 150 FEET 1 30 " + zeros25 + "\r\n",
         {"1: field 1 (name) is longer than 11 characters and was cut"}},
        {"a unit cut to its field",
         "A 150 KILOMETERS 1 30 " + zeros25 + "\r\n",
         {"1: field 3 (unit) is longer than 7 characters and was cut",
          "1: unit 'KILOMET' is neither FEET nor METER"}},
        {"an integer beyond 16 bits",
         "A 150 FEET 1 70000 " + zeros25 + "\r\n",
         {"1: field 5 (through_speed) does not fit 16 bits", "1: through_speed 4464 is outside 5 to 60"}},
        {"text after the last field",
         "A 150 FEET 1 30 " + zeros25 + " 7\r\n",
         {"1: text after the last field is not read"}},
        {"a blank line",
         other + "\r\n" + other,
         {"2: a blank line",
          "3: a second block named YARD, which Display never finds (it finds the one on line 1)"}},
        {"a NUL byte", other + "B\0 150 FEET 1 30 "s + zeros25 + "\r\n", {"2: a NUL byte"}},
        {"text after the end mark",
         other + "\x1a"
                 "junk",
         {"2: text after the end mark (Ctrl-Z) is not read"}},
        {"an end mark on its own is sound", other + "\x1a\x1a", {}},
        {"lower-case letters in a name",
         "yard 150 FEET 1 30 " + zeros25 + "\r\n",
         {"1: name 'yard' holds lower-case letters, so the menu can never find it"}},
        {"a length out of range",
         "A 99.5 FEET 1 30 " + zeros25 + "\r\n",
         {"1: length 99.50 is outside 100 to 10000"}},
        {"a signal that is neither",
         line_with("A 150 FEET", {2, 30}),
         {"1: through_signal 2 is outside 0 to 1 (1 is CTC, 0 is ABS)"}},
        {"a speed out of range",
         line_with("A 150 FEET", {1, 61}),
         {"1: through_speed 61 is outside 5 to 60"}},
        {"a direction under CTC",
         line_with("A 150 FEET", {1, 30, 2}),
         {"1: through_direction 2 must be 0 under CTC"}},
        {"no direction under ABS",
         line_with("A 150 FEET", {0, 30}),
         {"1: through_direction 0 is outside 1 to 3 under ABS (1 left to right, 2 right to left, 3 both)"}},
        {"a flag that is neither",
         line_with("A 150 FEET", {1, 30, 0, 0, 0, 0, 2}),
         {"1: bottom_part 2 is outside 0 to 1",
          "1: block A has its bottom_part set, but no structure part of that name follows"}},
        {"a flag of the first side that is neither",
         line_with("A 150 FEET", {1, 30, 0, -1}),
         {"1: left_part -1 is outside 0 to 1",
          "1: block A has its left_part set, but no structure part of that name follows"}},
        {"a cross track that is neither there nor not, said once",
         line_with("A 150 FEET", {1, 30, 0, 0, 0, 0, 0, 2}),
         {"1: cross_exists 2 is outside 0 to 1"}},
        {"side-track fields of a missing side track",
         line_with("A 150 FEET", {1, 30, 0, 0, 0, 0, 0, 0, 1, 30}),
         {"1: cross_signal 1 must be 0 when the side track does not exist",
          "1: cross_speed 30 must be 0 when the side track does not exist"}},
        {"an existing side track out of range",
         line_with("A 150 FEET", {1, 30, 0, 0, 0, 0, 0, 1, 0, 70}),
         {"1: cross_speed 70 is outside 5 to 60",
          "1: cross_direction 0 is outside 1 to 3 under ABS (1 top to bottom, 2 bottom to top, 3 both)"}},
        {"a line that stops after the length", "A 150\r\n", {"1: field 3 (unit) is missing"}},
        {"a line of a name alone: no length to judge", "A\r\n", {"1: field 2 (length) is missing"}},
        {"the bounds of the length and the speed are within the rules",
         line_with("A 100.00 FEET", {1, 5}) + line_with("B 10000.00 METER", {1, 60}),
         {}},
        {"a turnout under CTC takes no direction; one that is absent has none",
         line_with("A 150 FEET", {1, 30, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 20, 0, 1, 0, 20, 3}) +
             line_with("B 150 FEET", {1, 30, 0, 0, 0, 0, 0, 0, 0, 0, 2}),
         {"2: cross_direction 2 must be 0 when the side track does not exist"}},
        {"a turnout under CTC with a direction",
         line_with("A 150 FEET", {1, 30, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 20, 2}),
         {"1: left_to_bottom_direction 2 must be 0 under CTC"}},
        {"a side flag without its part",
         sound_block,
         {"1: block MAIN has its left_part set, but no structure part of that name follows"}},
        {"a part whose back flag is missing",
         sound_block + "MAIN   500.00 METER 0 25 3 0 0 0 0 0 0 0 0 1 0 30 2 0 0 0 0 0 0 0 0 0 0 0 0\r\n",
         {"2: the left structure part of MAIN has its right_part, which points back at the block, not set to "
          "1"}},
        // What the relation makes of it, as list, the editor and the book do: a second block.
        {"a part no block points at",
         other + "YARD   500.00 METER 0 25 3 0 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\r\n",
         {"2: block YARD has its right_part set, but no structure part of that name follows",
          "2: a second block named YARD, which Display never finds (it finds the one on line 1)"}},
        {"a second block of a name",
         other + sound_block + sound_part + other,
         {"4: a second block named YARD, which Display never finds (it finds the one on line 1)"}},
        // The record after a short line holds every field again, and each is judged.
        {"a whole line after a short one",
         "SHORT 150 FEET 1 30\r\n" + line_with("A 150 FEET", {1, 30, 0, 0, 0, 0, 2}),
         {"1: field 6 (through_direction) is missing", "2: bottom_part 2 is outside 0 to 1",
          "2: block A has its bottom_part set, but no structure part of that name follows"}},
    };
    for (const auto& c : cases) {
        // The case's name is printed on failure, since every row fails at this same line.
        EXPECT_EQ(check(c.contents), c.problems) << c.name;
    }
}

// A file of many pieces' records, with blank lines, short lines and
// second blocks among them: each problem on its own line, wherever the
// lines between have shifted the records.
TEST_F(CheckTest, EveryProblemOfALargeFileIsOnItsLine)
{
    std::string contents;
    std::vector<std::string> expected;
    // Number of the last line written. It is raised before it is used, so the first line is 1.
    long line = 0;
    for (int k = 0; k < 5000; ++k) {
        std::string name = "B" + std::to_string(k);
        if (k % 1500 == 700) {
            contents += "\r\n";
            expected.push_back(std::to_string(++line) + ": a blank line");
        }
        // True for five values of k, from 300 to 4700. This short line takes the place of the
        // block's full line, so the count stays in step.
        if (k % 1100 == 300) {
            contents += name + " 150 FEET 1 30\r\n";
            expected.push_back(std::to_string(++line) + ": field 6 (through_direction) is missing");
            continue;
        }
        // True for six values of k, from 450 to 4950, none of them shared with the two conditions
        // above, so no line is expected to have two faults.
        if (k % 900 == 450) {
            contents += line_with(name + " 150 FEET", {1, 61});
            expected.push_back(std::to_string(++line) + ": through_speed 61 is outside 5 to 60");
            continue;
        }
        contents += line_with(name + " 150 FEET", {1, 30});
        ++line;
    }
    contents += line_with("B0 150 FEET", {1, 30});
    expected.push_back(std::to_string(++line) +
                       ": a second block named B0, which Display never finds (it finds the one on line 1)");
    EXPECT_EQ(check(contents), expected);
}
