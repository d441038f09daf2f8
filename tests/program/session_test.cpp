// Whole-program sessions: exact bytes on standard output for a scripted
// standard input, and exact bytes in the files left behind.
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

#include "support/session.h"
#include "support/transcripts.h"

using Files = std::map<std::string, std::string>;

namespace {

using namespace transcript;

// The four questions of a CTC track stand on one line because standard output does not hold what
// the user types, not even the line feed of Enter. The tests join such pieces in the order in
// which the program asks.
const std::string track_prompts =
    "Length of block (100.0 to 10000.0): Unit of length (M = Meter or F = Feet): "
    "CTC or ABS system for through track (C/A): Speed restriction on through track (5 to 60 mph): ";
// Follows `track_prompts` only when the track is ABS; a CTC track is never asked for its
// direction, which is saved as 0.
const std::string through_direction =
    "Direction of track in ABS system (1 = Left to right\n \t\t\t\t  2 = Right to left\n"
    " \t\t\t\t  3 = Both directions): ";
const std::string cross_q = "\nCross track exists (Y/N): ";
const std::string left_top_q = "\nTurnout from left to top exists (Y/N): ";
const std::string right_top_q = "\nTurnout from right to top exists (Y/N): ";
const std::string left_bottom_q = "\nTurnout from left to bottom exists (Y/N): ";
const std::string right_bottom_q = "\nTurnout from right to bottom exists (Y/N): ";
// The five side-track questions when each is answered no. A yes puts `side_follow_up` after its
// question, so such a case joins the questions singly.
const std::string no_sides = cross_q + left_top_q + right_top_q + left_bottom_q + right_bottom_q;
const std::string side_follow_up =
    "CTC or ABS system on track (C/A): Speed restriction on track (5 to 60 mph): ";
// Asked after `side_follow_up` when the side track is ABS. The choices run between top and bottom
// here, not between left and right.
const std::string side_direction =
    "Direction of track in ABS system (1 = Top to bottom\n \t\t\t\t  2 = Bottom to top\n"
    " \t\t\t\t  3 = Both directions): ";
// All four are asked before any part's own data, so the output of a part begins after this whole
// text.
const std::string part_questions =
    "\nLeft structure part of block (Y/N): \nRight structure part of block (Y/N): "
    "\nTop structure part of block (Y/N): \nBottom structure part of block (Y/N): ";
const std::string name_q = "\nEnter a block name: ";
// Length, unit, system and speed, then no to each of the five side tracks: 4 + 5 = 9.
const std::string ctc_track = "150\nf\nc\n30\nn\nn\nn\nn\nn\n"; // nine answers
// What a one-letter to four-letter name is followed by on the line of a block
// entered with `ctc_track`.
const std::string ctc_line_tail = "   150.00 FEET 1 30 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\r\n";
const std::string delete_q = "Enter name of block to be deleted: ";
const std::string display_q = "Enter a block name: ";
// Differs from `not_found_display` by the line feed before the bell character. The comparisons are
// exact, so the two cannot be merged.
const std::string not_found_delete = "\aError: Block not found.\n" + pause_text;
const std::string not_found_display = "\n\aError: Block not found.\n" + pause_text;

// A start with the default file, and an end that saves.
const std::string start = file_question + menu;
// Chooses 4 at the menu and answers the save question with yes; the output that belongs to it is
// `save_question`.
const std::string save_end = "4\ny\n";

// The fields are name, length, unit, 1 for CTC or 0 for ABS, speed, direction, the flags left,
// right, top, bottom, and then four numbers for each of the five side tracks.
const std::string line_a = "A   150.00 FEET 1 30 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\r\n";
// The first number after the direction is 1: this block has a part on its left, which is the
// record that follows it.
const std::string line_b = "B   200.00 FEET 1 30 0 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\r\n";
// The left part of B, under the same name. Its right flag is set and points back to the block it
// belongs to.
const std::string line_b_part = "B   300.00 METER 0 20 1 0 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\r\n";
const std::string line_c = "C   400.00 FEET 1 30 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\r\n";
// Three blocks but four records, since B has a part. Deleting or keeping B therefore always
// concerns two lines.
const std::string three_blocks = line_a + line_b + line_b_part + line_c;

// One scripted run. `before` holds the files there at the start and `after` those expected at the
// end, both by name with their whole contents.
struct session_case {
    const char* name;
    Files before;
    // All that the user types, including the Enter for each pause. One answer too few ends the
    // input early and changes the status.
    std::string input;
    std::string output;
    int status;
    Files after;
};

// Runs each case as a program run of its own. Failures do not stop the loop, and the name added to
// each check tells which case it was.
void run_cases(const std::vector<session_case>& cases)
{
    for (const session_case& c : cases) {
        session_options options;
        options.files = c.before;
        session_result result = run_session(c.input, options);
        EXPECT_EQ(result.output, c.output) << c.name;
        EXPECT_EQ(result.status, c.status) << c.name;
        // Compares the whole map, so a missing file, an extra one and a single differing byte all
        // fail.
        EXPECT_EQ(result.files, c.after) << c.name;
        // These sessions report their errors on standard output, as part of the dialogue, so
        // standard error has to stay empty.
        EXPECT_EQ(result.errors, "") << c.name;
    }
}

} // namespace

// The first answer is the file name, where Enter alone means RAILDATA.DAT. Then 4 ends the run and
// the last answer decides about saving, which happens when that answer begins with y or Y; ' y'
// begins with a space and does not save. The cases with a hand-written line show that a save
// writes the file anew: 150 becomes 150.00, a tab becomes a space, and a carriage return is added.
TEST(Session, StartAndEnd)
{
    run_cases({
        {"Enter alone creates an empty RAILDATA.DAT",
         {},
         "\n4\nn\n",
         start + save_question,
         0,
         {{"RAILDATA.DAT", ""}}},
        {"a typed name is used as typed",
         {},
         "Blocks.txt\n4\n\n",
         start + save_question,
         0,
         {{"Blocks.txt", ""}}},
        {"an existing file is not emptied",
         {{"RAILDATA.DAT", three_blocks}},
         "\n4\nn\n",
         start + save_question,
         0,
         {{"RAILDATA.DAT", three_blocks}}},
        {"'y' saves",
         {{"RAILDATA.DAT", three_blocks}},
         "\n4\ny\n",
         start + save_question,
         0,
         {{"RAILDATA.DAT", three_blocks}}},
        {"'yes' saves",
         {{"RAILDATA.DAT", "A 150 FEET 1 30 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n"}},
         "\n4\nyes\n",
         start + save_question,
         0,
         {{"RAILDATA.DAT", "A   150.00 FEET 1 30 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\r\n"}}},
        {"'Y' saves",
         {{"d.dat", "A 150 FEET 1\t30 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n"}},
         "d.dat\n4\nY\n",
         start + save_question,
         0,
         {{"d.dat", "A" + ctc_line_tail}}},
        {"'n' does not save",
         {{"RAILDATA.DAT", "A" + ctc_line_tail}},
         "\n4\nn\n",
         start + save_question,
         0,
         {{"RAILDATA.DAT", "A" + ctc_line_tail}}},
        {"Enter does not save",
         {{"RAILDATA.DAT", "A" + ctc_line_tail}},
         "\n4\n\n",
         start + save_question,
         0,
         {{"RAILDATA.DAT", "A" + ctc_line_tail}}},
        {"' y' does not save",
         {{"RAILDATA.DAT", "A" + ctc_line_tail}},
         "\n4\n y\n",
         start + save_question,
         0,
         {{"RAILDATA.DAT", "A" + ctc_line_tail}}},
        {"an empty list saves an empty file",
         {{"RAILDATA.DAT", ""}},
         "\n4\ny\n",
         start + save_question,
         0,
         {{"RAILDATA.DAT", ""}}},
    });
}

// A choice is read as a number at the start of the line, so ' 3', '3rd' and '+1' count, while
// 'abc' and an empty line are wrong numbers. 65537 chooses 1, as a number kept in 16 bits would:
// 65537 - 65536 = 1. After a wrong number the pause takes one character and leaves the rest, so of
// 'x4' the x ends the pause and the 4 goes to the menu.
TEST(Session, MenuChoices)
{
    run_cases({
        {"wrong numbers get the message and the pause",
         {},
         "\n0\n\n5\n\n-1\n\nabc\n\n\n\n4\nn\n",
         start + wrong_number + menu + wrong_number + menu + wrong_number + menu + wrong_number + menu +
             wrong_number + menu + save_question,
         0,
         {{"RAILDATA.DAT", ""}}},
        {"the pause leaves the rest of its line to the menu",
         {},
         "\n9\nx4\nn\n",
         start + wrong_number + menu + save_question,
         0,
         {{"RAILDATA.DAT", ""}}},
        {"' 3' and '3rd' choose 3",
         {},
         "\n 3\nq\n\n3rd\nq\n\n4\nn\n",
         start + display_q + not_found_display + menu + display_q + not_found_display + menu + save_question,
         0,
         {{"RAILDATA.DAT", ""}}},
        {"'+1' and '65537' choose 1",
         {},
         "\n+1\nA\n" + ctc_track + "n\nn\nn\nn\n65537\nB\n" + ctc_track + "n\nn\nn\nn\n" + save_end,
         start + name_q + track_prompts + no_sides + part_questions + menu + name_q + track_prompts +
             no_sides + part_questions + menu + save_question,
         0,
         {{"RAILDATA.DAT", "A" + ctc_line_tail + "B" + ctc_line_tail}}},
        {"'2' deletes",
         {{"RAILDATA.DAT", three_blocks}},
         "\n2\nb\n" + save_end,
         start + delete_q + menu + save_question,
         0,
         {{"RAILDATA.DAT", line_a + line_c}}},
    });
}

// Input that stops is no answer: the program ends with status 1, except at the save question,
// where the user has already chosen to end and the status is 0. Changes live in memory until a
// save, so the files stay as they were.
TEST(Session, EndOfInputEndsTheRunWithoutSaving)
{
    const Files kept = {{"RAILDATA.DAT", three_blocks}};
    // Each case cuts the input at another question, and the expected output ends with the prompt
    // that got no answer. In the track data, substr(0, 36) is the length question with its final
    // space. When the end comes at the first file question, no data file is created.
    std::vector<session_case> cases = {
        {"at the file name", {}, "", file_question, 1, {}},
        {"at the pause after a refused name", {}, " x\n", file_question + bad_file_name, 1, {}},
        {"at the menu", kept, "\n", start, 1, kept},
        {"at the pause after a wrong number", kept, "\n7\n", start + wrong_number, 1, kept},
        {"at the save question", kept, "\n4\n", start + save_question, 0, kept},
        {"at a block name", kept, "\n1\n", start + name_q, 1, kept},
        {"in the track data", kept, "\n1\nnew\n150\n",
         start + name_q + track_prompts.substr(0, 36) + "Unit of length (M = Meter or F = Feet): ", 1, kept},
        {"in a structure part", kept, "\n1\nnew\n" + ctc_track + "y\nn\nn\nn\n",
         start + name_q + track_prompts + no_sides + part_questions +
             "Data entry to the Left Structure of\nNEW\nLength of block (100.0 to 10000.0): ",
         1, kept},
        {"at the deletion's name", kept, "\n2\n", start + delete_q, 1, kept},
        {"after a deletion", kept, "\n2\na\n", start + delete_q + menu, 1, kept},
        {"at the display's name", kept, "\n3\n", start + display_q, 1, kept},
        {"at the diagram's pause", kept, "\n3\na\n",
         start + display_q + "\nLine diagram of block -> A\n" + pause_text, 1, kept},
        {"a last line without a line feed still counts", kept, "\n4\ny", start + save_question, 0, kept},
        {"a last menu line without a line feed", kept, "\n2\nc", start + delete_q, 1, kept},
    };
    run_cases(cases);
}

// New records go to the end of the list, the block first and then its parts in the order left,
// right, top, bottom. For MAIN with left and bottom parts the block gets the flags 1 0 0 1, the
// left part 0 1 0 0 and the bottom part 0 0 1 0, each part pointing back to the block.
TEST(Session, Installation)
{
    // Some values change on the way to the file: 'yard 3' is saved as YARD and 9999.999 as
    // 10000.00. A side track fills four numbers, 1 for present, 1 for CTC or 0 for ABS, speed and
    // direction, so a CTC cross track at 40 is 1 1 40 0 and an ABS turnout at 15 in both
    // directions is 1 0 15 3. Of the refused answers, 99 is below the least length of 100 and 4
    // below the least speed of 5, and only the refused question is asked again.
    run_cases({
        {"a block with no parts adds one record",
         {},
         "\n1\nyard 3\n" + ctc_track + "n\nn\nn\nn\n" + save_end,
         start + name_q + track_prompts + no_sides + part_questions + menu + save_question,
         0,
         {{"RAILDATA.DAT", "YARD" + ctc_line_tail}}},
        {"left and bottom parts follow in that order with their back flags",
         {},
         "\n1\nmain\n" + ctc_track + "y\nn\nn\ny\n" + "500\nm\na\n25\n3\nn\nn\nn\nn\nn\n" + ctc_track +
             save_end,
         start + name_q + track_prompts + no_sides + part_questions +
             "Data entry to the Left Structure of\nMAIN\n" + track_prompts + through_direction + no_sides +
             "Data entry to the Bottom Structure of\nMAIN\n" + track_prompts + no_sides + menu +
             save_question,
         0,
         {{"RAILDATA.DAT", "MAIN   150.00 FEET 1 30 0 1 0 0 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\r\n"
                           "MAIN   500.00 METER 0 25 3 0 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\r\n"
                           "MAIN   150.00 FEET 1 30 0 0 0 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\r\n"}}},
        {"a name already in use adds new records",
         {{"RAILDATA.DAT", "YARD" + ctc_line_tail}},
         "\n1\nYard\n" + ctc_track + "n\nn\nn\nn\n" + save_end,
         start + name_q + track_prompts + no_sides + part_questions + menu + save_question,
         0,
         {{"RAILDATA.DAT", "YARD" + ctc_line_tail + "YARD" + ctc_line_tail}}},
        {"ABS takes ten answers",
         {},
         "\n1\nabs\n9999.999\nmeter\na\n60\n2\nn\nn\nn\nn\nn\nn\nn\nn\nn\n" + save_end,
         start + name_q + track_prompts + through_direction + no_sides + part_questions + menu +
             save_question,
         0,
         {{"RAILDATA.DAT", "ABS 10000.00 METER 0 60 2 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\r\n"}}},
        {"side tracks answered Y then C, and Y then A",
         {},
         "\n1\nx\n150\nf\nc\n30\ny\nc\n40\nn\ny\na\n15\n3\nn\nn\nn\nn\nn\nn\n" + save_end,
         start + name_q + track_prompts + cross_q + side_follow_up + left_top_q + right_top_q +
             side_follow_up + side_direction + left_bottom_q + right_bottom_q + part_questions + menu +
             save_question,
         0,
         {{"RAILDATA.DAT", "X   150.00 FEET 1 30 0 0 0 0 0 1 1 40 0 0 0 0 0 1 0 15 3 0 0 0 0 0 0 0 0\r\n"}}},
        {"refused answers are asked again",
         {},
         "\n1\n\nq\n99\n150\nyards\nf\nx\nc\n4\n30\nn\nn\nn\nn\nn\nn\nn\nn\nn\n" + save_end,
         start + name_q + "\n\aError: Please enter a valid string.\n" + name_q +
             "Length of block (100.0 to 10000.0): "
             "\n\aError:\nLength of block (100.0 to 10000.0): Unit of length (M = Meter or F = Feet): "
             "\n\aError:\n"
             "Unit of length (M = Meter or F = Feet): CTC or ABS system for through track (C/A): \n\aError:\n"
             "CTC or ABS system for through track (C/A): Speed restriction on through track (5 to 60 mph): "
             "\n\aError:\nSpeed restriction on through track (5 to 60 mph): " +
             no_sides + part_questions + menu + save_question,
         0,
         {{"RAILDATA.DAT", "Q" + ctc_line_tail}}},
    });
}

// Deletion goes by name: every record with that name goes, the parts as well as a second block
// that shares it, and the others keep their order. In the case with B twice, four B records go and
// A and C stay.
TEST(Session, Deletion)
{
    // Short names for the pieces of `three_blocks`; `b` is the block together with its part, which
    // leave the file together.
    const std::string& a = line_a;
    const std::string b = line_b + line_b_part;
    const std::string& c = line_c;
    // The typed name is put in capitals and cut to 11 characters before it is compared, so
    // 'abcdefghijklm' finds ABCDEFGHIJK. Names in the file are compared as they stand, so 'yard'
    // written there by hand is not found by typing yard. A name that is not found costs one more
    // Enter in the input, for the pause.
    run_cases({
        {"a block and its part",
         {{"RAILDATA.DAT", three_blocks}},
         "\n2\nb\n" + save_end,
         start + delete_q + menu + save_question,
         0,
         {{"RAILDATA.DAT", a + c}}},
        {"the first record",
         {{"RAILDATA.DAT", three_blocks}},
         "\n2\na\n" + save_end,
         start + delete_q + menu + save_question,
         0,
         {{"RAILDATA.DAT", b + c}}},
        {"the last record",
         {{"RAILDATA.DAT", three_blocks}},
         "\n2\nC\n" + save_end,
         start + delete_q + menu + save_question,
         0,
         {{"RAILDATA.DAT", a + b}}},
        {"a name typed longer than a name holds is cut to its 11 characters",
         {{"RAILDATA.DAT", "ABCDEFGHIJK" + a.substr(1) + c}},
         "\n2\nabcdefghijklm\n" + save_end,
         start + delete_q + menu + save_question,
         0,
         {{"RAILDATA.DAT", c}}},
        {"the only record leaves an empty file",
         {{"RAILDATA.DAT", a}},
         "\n2\na\n" + save_end,
         start + delete_q + menu + save_question,
         0,
         {{"RAILDATA.DAT", ""}}},
        {"every record, one name after another",
         {{"RAILDATA.DAT", three_blocks}},
         "\n2\nb\n2\na\n2\nc\n" + save_end,
         start + delete_q + menu + delete_q + menu + delete_q + menu + save_question,
         0,
         {{"RAILDATA.DAT", ""}}},
        {"a name two blocks share",
         {{"RAILDATA.DAT", b + a + b + c}},
         "\n2\nb\n" + save_end,
         start + delete_q + menu + save_question,
         0,
         {{"RAILDATA.DAT", a + c}}},
        {"the empty list",
         {},
         "\n2\na\n\n" + save_end,
         start + delete_q + not_found_delete + menu + save_question,
         0,
         {{"RAILDATA.DAT", ""}}},
        {"a missing name",
         {{"RAILDATA.DAT", three_blocks}},
         "\n2\nd\n\n" + save_end,
         start + delete_q + not_found_delete + menu + save_question,
         0,
         {{"RAILDATA.DAT", three_blocks}}},
        {"a lower-case name from a hand-edited file",
         {{"RAILDATA.DAT", "yard" + ctc_line_tail}},
         "\n2\nyard\n\n4\nn\n",
         start + delete_q + not_found_delete + menu + save_question,
         0,
         {{"RAILDATA.DAT", "yard" + ctc_line_tail}}},
    });
}

// Displaying changes nothing, so both cases expect the file as it was. The heading shows the name
// in capitals although it was typed as 'b', and both outcomes end in a pause that needs its own
// Enter.
TEST(Session, Display)
{
    run_cases({
        {"a block is shown under its heading",
         {{"RAILDATA.DAT", three_blocks}},
         "\n3\nb\n\n4\nn\n",
         start + display_q + "\nLine diagram of block -> B\n" + pause_text + menu + save_question,
         0,
         {{"RAILDATA.DAT", three_blocks}}},
        {"a missing name",
         {{"RAILDATA.DAT", three_blocks}},
         "\n3\nzz\n\n4\nn\n",
         start + display_q + not_found_display + menu + save_question,
         0,
         {{"RAILDATA.DAT", three_blocks}}},
    });
}

TEST(Session, DataFileNames)
{
    // The same map serves as `before` and `after`: the file is opened by its name and must come
    // back unchanged, with no RAILDATA.DAT beside it.
    Files folder_file = {{"data", "A" + ctc_line_tail}};
    // A name may not begin with a space, a hyphen or a byte above 127; the é begins with the byte
    // c3, which is 195. After a refusal the pause takes one character, and what is left on that
    // line answers the next file question: 'xdata' leaves 'data', 'x' leaves an empty line and so
    // the default name, and Enter alone leaves nothing, so another Enter has to follow.
    run_cases({
        {"a refused name, then the pause's leftover is the next answer", folder_file, " data\nxdata\n4\nn\n",
         file_question + bad_file_name + file_question + menu + save_question, 0, folder_file},
        {"one character and Enter at the pause select the default",
         {},
         "-data\nx\n4\nn\n",
         file_question + bad_file_name + file_question + menu + save_question,
         0,
         {{"RAILDATA.DAT", ""}}},
        {"Enter alone at the pause waits for a new answer",
         {},
         "-data\n\n\n4\nn\n",
         file_question + bad_file_name + file_question + menu + save_question,
         0,
         {{"RAILDATA.DAT", ""}}},
        {"a first character above 127 is refused",
         {},
         "\xc3\xa9t\xc3\xa9\n\n\n4\nn\n",
         file_question + bad_file_name + file_question + menu + save_question,
         0,
         {{"RAILDATA.DAT", ""}}},
        {"a name in a missing folder is reported and asked again",
         {},
         "gone/x.dat\n\n\n4\nn\n",
         file_question +
             "\n\aError: The data file 'gone/x.dat' cannot be created: No such file or directory.\n" +
             pause_text + file_question + menu + save_question,
         0,
         {{"RAILDATA.DAT", ""}}},
    });
}

TEST(Session, ANameThatIsAFolderIsReportedAndAskedAgain)
{
    session_options options;
    // Makes a folder where the typed name expects a file.
    options.folders = {"layout"};
    // The lines are the folder's name, Enter for the pause, Enter for the default name, 4, and n.
    session_result result = run_session("layout\n\n\n4\nn\n", options);
    // The message says "read" and not "created", as it does for a missing folder, because here
    // something of that name exists.
    EXPECT_EQ(result.output, file_question +
                                 "\n\aError: The data file 'layout' cannot be read: Is a directory.\n" +
                                 pause_text + file_question + menu + save_question);
    EXPECT_EQ(result.status, 0);
    // The extra parentheses keep the macro from splitting its argument at the commas between the
    // braces.
    EXPECT_EQ(result.files, (Files{{"RAILDATA.DAT", ""}}));
}

TEST(Session, ASaveThatCannotCompleteLeavesTheOldFile)
{
    SKIP_UNDER_LAUNCHER("a file-size limit (RLIMIT_FSIZE) is a POSIX resource limit");
    session_options options;
    options.files = {{"RAILDATA.DAT", three_blocks}};
    // The limit has to lie between the two sizes. If records grow or shrink, it must be chosen
    // again, or the save would succeed, or the starting file would not fit.
    options.file_size_limit = 350; // the old file (308 bytes) fits, the new one (385) does not
    // Adds one block, tries to save, presses Enter at the pause, and then ends without saving.
    std::string input = "\n1\nnew\n" + ctc_track + "n\nn\nn\nn\n4\nyes\n\n4\nn\n";
    session_result result = run_session(input, options);
    // After the failed save the program goes back to the menu and does not end, so the new block
    // is still in memory and the user can try again.
    EXPECT_EQ(result.output,
              start + name_q + track_prompts + no_sides + part_questions + menu + save_question +
                  "\n\aError: The data file 'RAILDATA.DAT' could not be saved: File too large. "
                  "The file is left as it was.\n" +
                  pause_text + menu + save_question);
    EXPECT_EQ(result.status, 0);
    // The old contents are whole, and no half-written file is left beside them.
    EXPECT_EQ(result.files, (Files{{"RAILDATA.DAT", three_blocks}}));
}

TEST(Session, AfterAFailedSaveTheNextSaveCanSucceed)
{
    SKIP_UNDER_LAUNCHER("a file-size limit (RLIMIT_FSIZE) is a POSIX resource limit");
    session_options options;
    options.files = {{"RAILDATA.DAT", three_blocks}};
    // The same limit as in the test before, so the first save fails here for the same reason.
    options.file_size_limit = 350;
    // Deleting C brings the list under the limit for the second try.
    std::string input = "\n1\nnew\n" + ctc_track + "n\nn\nn\nn\n4\ny\n\n2\nnew\n2\nc\n4\ny\n";
    // The second save comes from the list still in memory: NEW and C are deleted from it by name,
    // and it is written without starting the program again.
    session_result result = run_session(input, options);
    EXPECT_EQ(result.status, 0);
    // Holds A and both records of B, which shows that the deletions made after the failed save
    // reached the file.
    EXPECT_EQ(result.files, (Files{{"RAILDATA.DAT", line_a + line_b + line_b_part}}));
}

TEST(Session, ASymbolicLinkStaysALink)
{
    SKIP_UNDER_LAUNCHER("symbolic links as POSIX systems have them");
    session_options options;
    options.files = {{"real.dat", three_blocks}};
    // The default name is a link to the file that holds the data, so Enter at the file question
    // opens real.dat through it.
    options.links = {{"RAILDATA.DAT", "real.dat"}};
    session_result result = run_session("\n2\nc\n4\ny\n", options);
    EXPECT_EQ(result.status, 0);
    // The shorter list is in real.dat and there is no RAILDATA.DAT in the map, so the save wrote
    // through the link and did not put a file of its own in the link's place.
    EXPECT_EQ(result.files, (Files{{"real.dat", line_a + line_b + line_b_part}}));
}

TEST(Session, Arguments)
{
    struct {
        // The words after the program's name. Each case has at least one, because the checks use
        // the first to name the case.
        std::vector<std::string> arguments;
        int status;
        // Asks only for the first line of the help text, so the rest of it can change without
        // touching this test.
        bool usage_on_stdout;
        std::string errors;
    } cases[] = {
        {{"--help"}, 0, true, ""},
        {{"--version"}, 0, false, ""},
        {{"--bogus"}, 2, false, "railblocks: unexpected argument '--bogus' (try 'railblocks --help')\n"},
        {{"data.dat"},
         2,
         false,
         "railblocks: unknown command 'data.dat', and no data file has that name (try 'railblocks "
         "--help')\n"},
    };
    for (const auto& c : cases) {
        session_options options;
        options.arguments = c.arguments;
        // The input is empty, so a run that wrongly began a session would end at the file question
        // and show it in the status.
        session_result result = run_session("", options);
        EXPECT_EQ(result.status, c.status) << c.arguments[0];
        EXPECT_EQ(result.errors, c.errors) << c.arguments[0];
        // None of these runs may create a data file, not even the one that is given a file name.
        EXPECT_TRUE(result.files.empty()) << c.arguments[0];
        if (c.usage_on_stdout) {
            EXPECT_EQ(result.output.rfind("Usage: railblocks [COMMAND [ARGUMENTS]]\n", 0), 0U)
                << result.output;
        }
    }
    session_options options;
    options.arguments = {"--version"};
    // RAILBLOCKS_VERSION has to be a string literal, because the three pieces are joined at
    // compile time.
    EXPECT_EQ(run_session("", options).output, "railblocks " RAILBLOCKS_VERSION "\n");
}
