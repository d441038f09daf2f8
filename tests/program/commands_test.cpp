// The commands as whole programs: exit statuses, standard output and error,
// and the files left behind (only `import` may change or create one).
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

#include <sys/wait.h>

#include "blocks/fields.h"
#include "platform/files.h"
#include "support/memory_file.h"
#include "support/session.h"
#include "support/transcripts.h"

using Files = std::map<std::string, std::string>;

namespace {

// One record as a data file holds it: the name, the length right-aligned in eight columns, the
// unit and 27 numbers, ended by CR LF. After FEET, 1 40 0 is the through track (CTC, 40, no
// direction), 1 0 0 0 says that only a left part adjoins, and 1 1 40 0 is a cross track with its
// own signalling and speed. The sixteen zeros after that are the four diagonal tracks, all absent.
// Saved files are compared byte for byte, so the spacing counts.
const std::string main_line =
    "MAIN  1234.50 FEET 1 40 0 1 0 0 0 1 1 40 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\r\n";
// MAIN's left structure part, a second record of the same name. Its 0 25 3 is ABS at 25 in both
// directions. Its flags read 0 1 0 0, the right side: a part flags the side on which it meets its
// block, the opposite of the side the block flags for it. A flag changed in one of the two lines
// needs its partner changed in the other.
const std::string part_line =
    "MAIN   500.00 METER 0 25 3 0 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\r\n";
// The block's record stands before its part's. Tests below lean on that order: a find of "FEET 1
// 40" or of the first CR LF lands in the block's line, and rows 1 and 2 of the file both belong to
// MAIN.
const std::string layout = main_line + part_line;
const std::string& header = csv_header;
// The two records as a table with no role column, so an import has only the rows' order and their
// flags to tell the part from its block. Importing this text must give exactly the bytes of
// layout, which is why both are written out here by hand instead of one being made from the other
// by the program under test.
const std::string csv =
    header + "\"MAIN\",1234.50,\"FEET\",1,40,0,1,0,0,0,1,1,40,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0\r\n" +
    "\"MAIN\",500.00,\"METER\",0,25,3,0,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0\r\n";
// What export writes of the layout: each row with its record's role.
const std::string exported =
    export_header +
    "\"MAIN\",\"\",1234.50,\"FEET\",1,40,0,1,0,0,0,1,1,40,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0\r\n" +
    "\"MAIN\",\"left\",500.00,\"METER\",0,25,3,0,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0\r\n";
// The same with the coded values in words, as the editor's forms show them.
const std::string in_words =
    export_header +
    "\"MAIN\",\"\",1234.50,\"FEET\",CTC,40,0,yes,no,no,no,yes,CTC,40,0,no,ABS,0,0,no,"
    "ABS,0,0,no,ABS,0,0,no,ABS,0,0\r\n" +
    "\"MAIN\",\"left\",500.00,\"METER\",ABS,25,both "
    "directions,no,yes,no,no,no,ABS,0,0,no,ABS,0,0,no,ABS,0,0,no,ABS,0,0,"
    "no,ABS,0,0\r\n";
// The same as tab-separated values: no quotes, LF line ends.
const std::string tab_separated = [] {
    // Replacing characters blindly works only because no value in this table holds a comma or a
    // quote of its own. A record added to layout with a name such as A,B would need its
    // tab-separated form written by hand.
    std::string text = exported;
    std::replace(text.begin(), text.end(), ',', '\t');
    text.erase(std::remove(text.begin(), text.end(), '"'), text.end());
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    return text;
}();
// The same, as spreadsheets write CSV where the comma is the decimal mark.
const std::string semicolons = [] {
    // The separators are changed first and the decimal points after them. The other way round, the
    // comma put into 1234,50 would itself become a semicolon and part the length into two fields.
    // The lengths 7 and 6 are those of the texts looked for; if layout's lengths change and a find
    // misses, replace throws while the program is still starting, before a test runs.
    std::string text = exported;
    std::replace(text.begin(), text.end(), ',', ';');
    text.replace(text.find("1234.50"), 7, "1234,50");
    text.replace(text.find("500.00"), 6, "500,00");
    return text;
}();
// What list prints for layout. Each column is as wide as its widest cell, with two spaces between
// columns and lengths set to the right: "  left part" is 11 wide, so the seven-wide length column
// begins at 13. ADJOINS shows the flags as they stand in each record, hence left for the block and
// right for its left part.
const std::string table = "NAME          LENGTH  UNIT   THROUGH TRACK                ADJOINS  SIDE TRACKS\n"
                          "MAIN         1234.50  FEET   CTC 40 mph                   left     cross\n"
                          "  left part   500.00  METER  ABS 25 mph, both directions  right    -\n";

// One run of the program and all that is expected of it. The cases are written as bare braces in
// this order of fields, so a field put in between or moved shifts the values of every table below.
// An empty `after` stands for `before`, which means that a run expected to leave no file where
// there was one cannot be said here.
struct command_case {
    const char* name;
    std::vector<std::string> arguments;
    Files before;
    std::string input;
    int status;
    std::string output; // "*": not compared
    // Compared in full in every case, with no "*" to leave it out: an empty text here asserts that
    // the command said nothing on standard error.
    std::string errors;
    Files after; // the files afterwards; the same as before when empty
};

// Runs the cases one after another, each with options of its own, so that no file or argument of
// one reaches the next. The checks are EXPECT and not ASSERT: a case that fails is named in the
// message and the ones after it still run.
void run_commands(const std::vector<command_case>& cases)
{
    for (const command_case& c : cases) {
        session_options options;
        options.arguments = c.arguments;
        options.files = c.before;
        session_result result = run_session(c.input, options);
        EXPECT_EQ(result.status, c.status) << c.name;
        if (c.output != "*") {
            EXPECT_EQ(result.output, c.output) << c.name;
        }
        EXPECT_EQ(result.errors, c.errors) << c.name;
        // The whole map is compared, so an unexpected extra file, such as a backup, fails the case
        // as surely as changed contents do. For {"list"} with an empty `after`, the expected map
        // is the RAILDATA.DAT the run began with.
        EXPECT_EQ(result.files, c.after.empty() ? c.before : c.after) << c.name;
    }
}

} // namespace

TEST(Commands, ListCheckAndExportReadAndChangeNothing)
{
    // The common starting point of the cases: the data file under the name the commands use when
    // none is given. Cases that name another file show that the argument takes the place of this
    // default.
    const Files file = {{"RAILDATA.DAT", layout}};
    // A line with three separate problems: a lower-case name, a length of 50 where 100 is the
    // least, and an x after the thirtieth field. Only the x makes the reading incomplete, so list
    // warns of one line and still ends with 0, while check reports all three problems for that
    // same line and ends with 1.
    const std::string odd = "yard 50 FEET 1 30 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 x\r\n";
    // The exit statuses in these tables follow one pattern: 0 when the work was done, even with a
    // warning; 1 when the command ran but the data or the values were refused or found wanting; 2
    // when the command line was wrong or a file could not be read or written. A new case should be
    // placed by that rule before its message is written.
    run_commands({
        {"list", {"list"}, file, "", 0, table, "", {}},
        {"list of another file", {"list", "other.dat"}, {{"other.dat", layout}}, "", 0, table, "", {}},
        {"list of a missing file",
         {"list"},
         {},
         "",
         2,
         "",
         "railblocks: RAILDATA.DAT cannot be read: No such file or directory\n",
         {}},
        {"list of a file read in part",
         {"list", "odd.dat"},
         {{"odd.dat", odd}},
         "",
         0,
         "*",
         "railblocks: warning: odd.dat was not read in full: 1 line could not be read as it stands (line 1); "
         "'railblocks check' tells more\n",
         {}},
        {"check of a sound file", {"check"}, file, "", 0, "", "", {}},
        {"check of a file with problems",
         {"check", "odd.dat"},
         {{"odd.dat", odd}},
         "",
         1,
         "odd.dat:1: text after the last field is not read\n"
         "odd.dat:1: name 'yard' holds lower-case letters, so the menu can never find it\n"
         "odd.dat:1: length 50.00 is outside 100 to 10000\n",
         "3 problems in 1 line\n",
         {}},
        {"export", {"export"}, file, "", 0, exported, "", {}},
        {"export as csv", {"export", "--format", "csv", "RAILDATA.DAT"}, file, "", 0, exported, "", {}},
        {"export as json", {"export", "--format=json"}, file, "", 0, "*", "", {}},
        {"export parted by semicolons", {"export", "--separator", ";"}, file, "", 0, semicolons, "", {}},
        {"export as tab-separated values", {"export", "--format", "tsv"}, file, "", 0, tab_separated, "", {}},
        {"export in words", {"export", "--words"}, file, "", 0, in_words, "", {}},
        {"import of an export in words",
         {"import", "w.csv", "x.dat"},
         {{"w.csv", in_words}},
         "",
         0,
         "",
         "",
         {{"w.csv", in_words}, {"x.dat", layout}}},
        {"export as json in words",
         {"export", "--format", "json", "--words"},
         file,
         "",
         2,
         "",
         "railblocks: export: --words goes with --format csv or tsv: JSON keeps numbers as numbers (try "
         "'railblocks help export')\n",
         {}},
        {"export as json parted by semicolons",
         {"export", "--format", "json", "--separator", ";"},
         file,
         "",
         2,
         "",
         "railblocks: export: --separator goes with --format csv (try 'railblocks help export')\n",
         {}},
        {"export of a file given twice",
         {"export", "RAILDATA.DAT", "-f", "OTHER.DAT"},
         file,
         "",
         2,
         "",
         "railblocks: export: the data file is given twice: 'RAILDATA.DAT' and 'OTHER.DAT' (try 'railblocks "
         "help export')\n",
         {}},
        {"export of a folder",
         {"export", "."},
         {},
         "",
         2,
         "",
         "railblocks: . cannot be read: Is a directory\n",
         {}},
        {"draw of a file not read in full warns as it draws",
         {"draw", "main", "odd.dat"},
         {{"odd.dat", "MAIN  1234.50 FEET 1 40 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 extra\r\n"}},
         "",
         0,
         "*",
         "railblocks: warning: odd.dat was not read in full: 1 line could not be read as it stands (line 1); "
         "'railblocks check' tells more\n",
         {}},
        {"edit of standard input",
         {"edit", "-"},
         {},
         "",
         2,
         "",
         "railblocks: edit: the data file cannot be '-' here: standard input is read, never written (try "
         "'railblocks help edit')\n",
         {}},
        {"import of a header alone, with no line end, read as CSV",
         {"import", "-", "x.dat"},
         {},
         "name,length",
         1,
         "",
         "standard input:1: header: the column 'unit' is missing\n"
         "standard input:1: header: the column 'through_signal' is missing\n"
         "standard input:1: header: the column 'through_speed' is missing\n"
         "railblocks: x.dat is left as it was\n",
         {}},
        {"draw of a missing file",
         {"draw", "main", "gone.dat"},
         {},
         "",
         2,
         "",
         "railblocks: gone.dat cannot be read: No such file or directory\n",
         {}},
    });
}

// The CSV of export as a spreadsheet saves it tab-separated: no field of it needs its quotes there.
static std::string tabbed(std::string text)
{
    // Unlike tab_separated above, this keeps the CR before each LF, so the import is tried with
    // tabs and CR LF together. The row "MAIN",1234.50,"FEET" becomes MAIN, 1234.50 and FEET with
    // tabs between them.
    std::replace(text.begin(), text.end(), ',', '\t');
    text.erase(std::remove(text.begin(), text.end(), '"'), text.end());
    return text;
}

TEST(Commands, ImportReplacesTheFileOrRefusesItsInput)
{
    // The end of a record after its through speed: the direction, four part flags and twenty
    // side-track numbers, all 0. A name, a length, a unit, a signal and a speed before it make up
    // the thirty fields, as in "YARD   150.00 FEET 1 30" + zeros25.
    const std::string zeros25 = " 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\r\n";
    // The same 25 zeros as CSV cells. The leading comma closes the speed's cell, so the text is
    // appended straight to a row that ends in the speed.
    const std::string cells25 = ",0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0\r\n";
    const std::string yard_csv = header + "YARD,150,FEET,1,30" + cells25;
    // MAIN's length and speed, and a new YARD; MAIN's other fields, its cross track among them, as they are.
    const std::string update_csv =
        "name,length,through_speed,unit,through_signal\r\nmain,2000,45,FEET,CTC\r\n"
        "YARD,150,30,FEET,CTC\r\n";
    // The role column tells the two MAIN rows apart. The first repeats the values the block
    // already has, so the part is the only news in the table; the run must count one block changed
    // and none added, since a part belongs to its block.
    const std::string part_csv =
        "name,role,length,unit,through_signal,through_speed\r\nMAIN,,1234.5,FEET,CTC,40\r\n"
        "MAIN,right,300,FEET,CTC,20\r\n";
    // The result expected when MAIN gains a right part. The 15 characters from FEET to the right
    // flag are replaced so that this flag turns from 0 to 1, and a new record with its left flag
    // set goes at the end. Its ten written fields need twenty zeros more, which is zeros25 without
    // its first ten characters, five zeros and their spaces.
    std::string with_right_part = layout;
    with_right_part.replace(with_right_part.find("FEET 1 40 0 1 0"), 15, "FEET 1 40 0 1 1");
    with_right_part += "MAIN   300.00 FEET 1 20 0 1 0 0 0" + zeros25.substr(10);
    // The first line alone, its CR LF included: the + 2 takes in those two bytes, so the text can
    // be joined to the rest of layout as it is.
    std::string updated_main = layout.substr(0, layout.find("\r\n") + 2);
    // Everything before " FEET" is written anew, as the length is padded to its column and not
    // merely replaced. The left flag and the cross track are untouched, which is what the update
    // must show: columns the table does not name keep the values they had.
    updated_main.replace(0, updated_main.find(" FEET"), "MAIN  2000.00");
    updated_main.replace(updated_main.find("FEET 1 40"), 9, "FEET 1 45");
    // 15 rows of two faults each: the first 20 said, the 10 of the last 5 rows counted.
    std::string many_bad = header;
    std::string many_faults;
    for (int row = 2; row <= 16; ++row) {
        many_bad += "YARD,long,FEET,1,99" + cells25;
        if (row <= 11) {
            many_faults += "many.csv:" + std::to_string(row) + ": length: 'long' is not a number\n" +
                           "many.csv:" + std::to_string(row) + ": through_speed: '99' is outside 5 to 60\n";
        }
    }
    // The same letter once as the two UTF-8 bytes c3 a9 and once as the single Latin-1 byte e9.
    // Told that the table is Latin-1, the import must take each byte as one character, so the
    // first name is saved with both its bytes, and not folded into one letter as it would be when
    // read as UTF-8.
    const std::string two_encodings =
        header + "\"B\xc3\xa9\",150,FEET,1,30" + cells25 + "\"X\xe9\",150,FEET,1,30" + cells25;
    const std::string bad =
        header + "MAIN,long,FEET,1,40,0,1,0,0,0,1,1,40,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0\r\n";
    // The cases hold the import to two rules. Old records are kept as a .bak file whenever there
    // were some, but an empty file leaves no backup. A table that would take too much away is
    // refused without --replace: from 2 records to 0 it stops, from 2 to 1 it goes ahead and says
    // that one is gone.
    run_commands({
        {"import creates the file",
         {"import", "in.csv"},
         {{"in.csv", csv}},
         "",
         0,
         "",
         "",
         {{"in.csv", csv}, {"RAILDATA.DAT", layout}}},
        {"import from standard input", {"import", "-", "x.dat"}, {}, csv, 0, "", "", {{"x.dat", layout}}},
        {"import of tab-separated values",
         {"import", "--format", "tsv", "in.txt", "x.dat"},
         {{"in.txt", tabbed(csv)}},
         "",
         0,
         "",
         "",
         {{"in.txt", tabbed(csv)}, {"x.dat", layout}}},
        {"import of a table in two encodings, said to be Latin-1",
         {"import", "--encoding", "latin1", "in.csv", "x.dat"},
         {{"in.csv", two_encodings}},
         "",
         0,
         "",
         "",
         {{"in.csv", two_encodings},
          {"x.dat", "B\xc3\xa9   150.00 FEET 1 30" + zeros25 + "X\xe9   150.00 FEET 1 30" + zeros25}}},
        {"import with an encoding it does not know",
         {"import", "--encoding", "ebcdic", "in.csv", "x.dat"},
         {{"in.csv", csv}},
         "",
         2,
         "",
         "railblocks: import: --encoding: ebcdic not in {utf8,latin1} (try 'railblocks help import')\n",
         {{"in.csv", csv}}},
        {"import over records keeps them",
         {"import", "in.csv"},
         {{"in.csv", csv}, {"RAILDATA.DAT", main_line}},
         "",
         0,
         "",
         "railblocks: 1 record replaced by 2\nrailblocks: the old contents of RAILDATA.DAT are kept as "
         "RAILDATA.DAT.bak\n",
         {{"in.csv", csv}, {"RAILDATA.DAT", layout}, {"RAILDATA.DAT.bak", main_line}}},
        {"import over an empty file keeps nothing",
         {"import", "in.csv"},
         {{"in.csv", csv}, {"RAILDATA.DAT", ""}},
         "",
         0,
         "",
         "",
         {{"in.csv", csv}, {"RAILDATA.DAT", layout}}},
        {"a header alone over records is refused: it would remove them all",
         {"import", "head.csv"},
         {{"head.csv", header}, {"RAILDATA.DAT", layout}},
         "",
         1,
         "",
         "railblocks: RAILDATA.DAT holds 2 records and head.csv 0: the import would remove 2 of them; "
         "--replace replaces them all the same\nrailblocks: RAILDATA.DAT is left as it was\n",
         {}},
        {"a header alone over records with --replace keeps them",
         {"import", "--replace", "head.csv"},
         {{"head.csv", header}, {"RAILDATA.DAT", layout}},
         "",
         0,
         "",
         "railblocks: 2 records replaced by 0: 2 records are gone\n"
         "railblocks: the old contents of RAILDATA.DAT are kept as RAILDATA.DAT.bak\n",
         {{"head.csv", header}, {"RAILDATA.DAT", ""}, {"RAILDATA.DAT.bak", layout}}},
        {"a table of half the records replaces them",
         {"import", "yard.csv"},
         {{"yard.csv", yard_csv}, {"RAILDATA.DAT", layout}},
         "",
         0,
         "",
         "railblocks: 2 records replaced by 1: 1 record is gone\n"
         "railblocks: the old contents of RAILDATA.DAT are kept as RAILDATA.DAT.bak\n",
         {{"yard.csv", yard_csv},
          {"RAILDATA.DAT", "YARD   150.00 FEET 1 30" + zeros25},
          {"RAILDATA.DAT.bak", layout}}},
        {"import over a file read in part keeps it",
         {"import", "in.csv"},
         {{"in.csv", csv}, {"RAILDATA.DAT", "OLD 1\r\n"}},
         "",
         0,
         "",
         "railblocks: 1 record replaced by 2\nrailblocks: the old contents of RAILDATA.DAT are kept as "
         "RAILDATA.DAT.bak\n",
         {{"in.csv", csv}, {"RAILDATA.DAT", layout}, {"RAILDATA.DAT.bak", "OLD 1\r\n"}}},
        {"import refuses a wrong row and creates nothing",
         {"import", "bad.csv"},
         {{"bad.csv", bad}},
         "",
         1,
         "",
         "bad.csv:2: length: 'long' is not a number\nrailblocks: RAILDATA.DAT is left as it was\n",
         {}},
        {"an update changes the fields its rows give and adds new blocks",
         {"import", "--update", "update.csv"},
         {{"update.csv", update_csv}, {"RAILDATA.DAT", layout}},
         "",
         0,
         "",
         "railblocks: 1 block changed, 1 added, 0 unchanged\n",
         {{"update.csv", update_csv},
          {"RAILDATA.DAT",
           updated_main + layout.substr(layout.find("\r\n") + 2) + "YARD   150.00 FEET 1 30" + zeros25}}},
        {"an update adds a part on a side the block lacks",
         {"import", "--update", "part.csv"},
         {{"part.csv", part_csv}, {"RAILDATA.DAT", layout}},
         "",
         0,
         "",
         "railblocks: 1 block changed, 0 added, 0 unchanged\n",
         {{"part.csv", part_csv}, {"RAILDATA.DAT", with_right_part}}},
        {"an update that changes nothing leaves the file as it was",
         {"import", "--update", "in.csv"},
         {{"in.csv", csv}, {"RAILDATA.DAT", layout}},
         "",
         0,
         "",
         "railblocks: 0 blocks changed, 0 added, 1 unchanged; RAILDATA.DAT is left as it was\n",
         {}},
        {"an update of a new file adds every block",
         {"import", "--update", "in.csv", "new.dat"},
         {{"in.csv", csv}},
         "",
         0,
         "",
         "railblocks: 0 blocks changed, 1 added, 0 unchanged\n",
         {{"in.csv", csv}, {"new.dat", layout}}},
        {"an update takes values as typed",
         {"import", "--update", "--as-is", "in.csv"},
         {{"in.csv", csv}, {"RAILDATA.DAT", layout}},
         "",
         2,
         "",
         "railblocks: import: --update goes with neither --as-is: it changes blocks as set and add do (try "
         "'railblocks help import')\n",
         {}},
        {"a refusal of many rows shows the first faults and counts the rest",
         {"import", "many.csv"},
         {{"many.csv", many_bad}},
         "",
         1,
         "",
         many_faults + "... and 10 more faults in 5 rows (nothing was changed)\n"
                       "railblocks: RAILDATA.DAT is left as it was\n",
         {}},
        {"import refuses and leaves the old file",
         {"import", "bad.csv"},
         {{"bad.csv", bad}, {"RAILDATA.DAT", main_line}},
         "",
         1,
         "",
         "bad.csv:2: length: 'long' is not a number\nrailblocks: RAILDATA.DAT is left as it was\n",
         {}},
        {"import of a missing input",
         {"import", "none.csv"},
         {},
         "",
         2,
         "",
         "railblocks: none.csv cannot be read: No such file or directory\n",
         {}},
        {"import json",
         {"import", "--format", "json", "-"},
         {},
         "[{\"name\":\"A\",\"length\":150,\"unit\":\"FEET\",\"through_signal\":1,\"through_speed\":30,"
         "\"through_direction\":0,\"left_part\":0,\"right_part\":0,\"top_part\":0,\"bottom_part\":0,"
         "\"cross_exists\":0,\"cross_signal\":0,\"cross_speed\":0,\"cross_direction\":0,\"left_to_top_"
         "exists\":0,"
         "\"left_to_top_signal\":0,\"left_to_top_speed\":0,\"left_to_top_direction\":0,\"right_to_top_"
         "exists\":0,"
         "\"right_to_top_signal\":0,\"right_to_top_speed\":0,\"right_to_top_direction\":0,"
         "\"left_to_bottom_exists\":0,\"left_to_bottom_signal\":0,\"left_to_bottom_speed\":0,"
         "\"left_to_bottom_direction\":0,\"right_to_bottom_exists\":0,\"right_to_bottom_signal\":0,"
         "\"right_to_bottom_speed\":0,\"right_to_bottom_direction\":0}]",
         0,
         "",
         "",
         {{"RAILDATA.DAT", "A   150.00 FEET 1 30 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\r\n"}}},
    });
}

TEST(Commands, DrawWritesThePictureOfABlock)
{
    // The options are used again for the runs that follow: only the arguments are replaced, so the
    // data file stays the same until options.files is set anew for the block of one letter.
    const Files file = {{"RAILDATA.DAT", layout}};
    session_options options;
    options.files = file;
    options.arguments = {"draw", "main"};
    session_result text = run_session("", options);
    EXPECT_EQ(text.status, 0);
    EXPECT_EQ(text.errors, "");
    // The text picture has a fixed height of 25 lines. Counting line ends also shows that the last
    // line is ended, since a missing one would leave 24.
    EXPECT_EQ(std::count(text.output.begin(), text.output.end(), '\n'), 25);
    EXPECT_NE(text.output.find("\xe2\xa3\x80"), std::string::npos); // the through track's cells
    EXPECT_EQ(text.files, file);
    options.arguments = {"draw", "MAIN", "RAILDATA.DAT", "--svg"};
    session_result svg = run_session("", options);
    EXPECT_EQ(svg.status, 0);
    // rfind with the place 0 looks at the very beginning only, so this says that the output starts
    // with the XML declaration. The same idiom is used for the other beginnings checked in these
    // tests.
    EXPECT_EQ(svg.output.rfind("<?xml", 0), 0U);
    // The left part and the block make one run of row 110.
    EXPECT_NE(svg.output.find("<rect x=\"0\" y=\"110\" width=\"201\" height=\"1\"/>"), std::string::npos);
    // A name of one letter is a name like any other.
    options.files = {
        {"RAILDATA.DAT", "A   150.00 FEET 1 30 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\r\n"}};
    // The block is saved as A and asked for as a: a typed name is compared in upper case, as main
    // finds MAIN above.
    options.arguments = {"draw", "a"};
    session_result one = run_session("", options);
    EXPECT_EQ(one.status, 0) << one.errors;
    EXPECT_NE(one.output.find("\xe2\xa3\x80"), std::string::npos);
    run_commands({
        {"no such block",
         {"draw", "yard"},
         file,
         "",
         1,
         "",
         "railblocks: no block named yard in RAILDATA.DAT\n",
         {}},
        {"no name",
         {"draw"},
         file,
         "",
         2,
         "",
         "railblocks: draw: NAME is required (try 'railblocks help draw')\n",
         {}},
    });
}

TEST(Commands, HelpAndUsageErrors)
{
    // The help texts are passed over with "*" here, since their wording is looked at piece by
    // piece after the table. Status, standard error and files are still compared, so help that
    // warned, failed or made a file would be seen.
    run_commands({
        {"help", {"help"}, {}, "", 0, "*", "", {}},
        {"help of a command", {"help", "import"}, {}, "", 0, "*", "", {}},
        {"--help of a command", {"draw", "--help"}, {}, "", 0, "*", "", {}},
        {"--help of import reads and makes nothing", {"import", "--help"}, {}, "", 0, "*", "", {}},
        {"--help of a command that changes a file", {"set", "--help"}, {}, "", 0, "*", "", {}},
        {"--help of help",
         {"help", "--help"},
         {},
         "",
         0,
         "Usage: railblocks help [COMMAND]\nExplains COMMAND, or lists the commands.\n\nExample:\n"
         "  railblocks help import\n",
         "",
         {}},
        {"standard input is no file to edit",
         {"edit", "-"},
         {},
         "",
         2,
         "",
         "railblocks: edit: the data file cannot be '-' here: standard input is read, never written (try "
         "'railblocks help edit')\n",
         {}},
        {"--version", {"--version"}, {}, "", 0, "railblocks " RAILBLOCKS_VERSION "\n", "", {}},
        {"an unknown command",
         {"frobnicate"},
         {},
         "",
         2,
         "",
         "railblocks: unknown command 'frobnicate', and no data file has that name (try 'railblocks "
         "--help')\n",
         {}},
        {"an unknown option",
         {"--bogus"},
         {},
         "",
         2,
         "",
         "railblocks: unexpected argument '--bogus' (try 'railblocks --help')\n",
         {}},
        {"--help with more",
         {"--help", "extra"},
         {},
         "",
         2,
         "",
         "railblocks: unexpected argument 'extra' (try 'railblocks --help')\n",
         {}},
        {"help of a command, and more",
         {"help", "list", "extra"},
         {},
         "",
         2,
         "",
         "railblocks: help: unexpected argument 'extra' (try 'railblocks help help')\n",
         {}},
        {"help of an unknown command",
         {"help", "fly"},
         {},
         "",
         2,
         "",
         "railblocks: help: unknown command 'fly' (try 'railblocks --help')\n",
         {}},
        {"an unknown option of a command",
         {"list", "--wide"},
         {},
         "",
         2,
         "",
         "railblocks: list: The following argument was not expected: --wide (try 'railblocks help list')\n",
         {}},
        {"a format that is none",
         {"export", "--format", "xml"},
         {},
         "",
         2,
         "",
         "railblocks: export: --format: xml not in {csv,tsv,json} (try 'railblocks help export')\n",
         {}},
    });
    session_options options;
    options.arguments = {"--help"};
    session_result usage = run_session("", options);
    EXPECT_EQ(usage.output.rfind("Usage: railblocks [COMMAND [ARGUMENTS]]\n", 0), 0U);
    // Each command must stand in the usage as an indented entry, and its own help must begin with
    // its usage line and give an example to run. The spaces round the name keep set from being
    // found inside another word.
    for (const char* command : {"list", "check", "export", "import", "draw", "set", "add"}) {
        EXPECT_NE(usage.output.find(std::string("  ") + command + " "), std::string::npos) << command;
        options.arguments = {"help", command};
        std::string help = run_session("", options).output;
        EXPECT_EQ(help.rfind(std::string("Usage: railblocks ") + command, 0), 0U) << command;
        EXPECT_NE(help.find("Example:\n  railblocks "), std::string::npos) << command;
        // A brace left in the help means that a place meant to be filled in, such as a range of
        // values, was printed as it stands. It also means that help texts for these commands
        // cannot hold a brace of their own.
        EXPECT_EQ(help.find('{'), std::string::npos) << command << ": a place for text left unfilled";
    }
    // set's help says the rules of a value as the rules themselves have them.
    options.arguments = {"help", "set"};
    // The text runs on from the rules into the line beginning cross_exists=0, so this also fails
    // when a rule is added, dropped or moved, and not only when a number changes.
    EXPECT_NE(run_session("", options)
                  .output.find(
                      "apply:\n  length 100 to 10000, unit FEET or METER\n  signalling CTC or ABS (1 or 0)\n"
                      "  speed 5 to 60\n  direction 1 to 3 under ABS, 0 under CTC\ncross_exists=0"),
              std::string::npos);
}

TEST(Commands, AFolderIsNoDataFileToRunTheMenuOn)
{
    // A lone argument that names an existing file starts the menu on it. A folder of that name
    // must not count as such a file: the word then falls through to being an unknown command, with
    // status 2 and nothing on standard output, so the menu was not begun.
    session_options options;
    options.folders = {"yard"};
    options.arguments = {"yard"};
    session_result run = run_session("", options);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(
        run.errors,
        "railblocks: unknown command 'yard', and no data file has that name (try 'railblocks --help')\n");
}

TEST(Commands, AFileInUseByARunIsReadButNeverWritten)
{
    // One writer at a time; readers read the file as last saved, which a save replaces whole.
    std::string folder = make_session_folder();
    // The results by command name, filled while the first run is still open and looked at only
    // after it has ended. import depends on an earlier entry, so export has to stay before it in
    // the list.
    std::map<std::string, session_result> beside;
    session_options run;
    run.folder = folder;
    run.files = {{"RAILDATA.DAT", layout}};
    run.wait_for = "Enter the # of your choice and press Enter: ";
    // The commands have to run while the menu program holds the data file, which is why they are
    // started from here, after its prompt has appeared, and not after run_session returns. Once
    // the first run had ended, set would succeed and nothing would be tested.
    run.then = [&](pid_t, int) {
        for (std::vector<std::string> arguments : {std::vector<std::string>{"list"},
                                                   {"check"},
                                                   {"export"},
                                                   {"draw", "main", "--svg"},
                                                   {"book"},
                                                   {"set", "main", "through_speed=45"},
                                                   {"import", "-"}}) {
            // The same folder as the menu's run, so that both work on one RAILDATA.DAT. With a
            // folder of its own a command would meet no other run.
            session_options command;
            command.folder = folder;
            command.arguments = arguments;
            // import reads back what export wrote just before.
            beside[arguments[0]] =
                run_session(arguments[0] == "import" ? beside["export"].output : "", command);
        }
    };
    // Choice 4 leaves the menu and n declines to save. The first run therefore writes nothing
    // itself, and the data file compared at the end can only have been changed by a command that
    // ran beside it.
    run.input_after = "4\nn\n";
    session_result result = run_session("\n", run);
    EXPECT_EQ(result.status, 0);
    for (const char* reader : {"list", "check", "export", "draw", "book"}) {
        EXPECT_EQ(beside[reader].status, 0) << reader << ": " << beside[reader].errors;
        EXPECT_EQ(beside[reader].errors, "") << reader;
    }
    EXPECT_NE(beside["list"].output.find("MAIN"), std::string::npos) << beside["list"].output;
    const std::string in_use =
        "railblocks: RAILDATA.DAT cannot be opened: it is in use by another run of railblocks\n";
    // The two writers must be refused with status 2 instead of waiting or writing. For import only
    // the reason is looked for within its message, so other words around it are allowed.
    EXPECT_EQ(beside["set"].status, 2);
    EXPECT_EQ(beside["set"].errors, in_use);
    EXPECT_EQ(beside["import"].status, 2) << beside["import"].errors;
    EXPECT_NE(beside["import"].errors.find("it is in use by another run of railblocks"), std::string::npos)
        << beside["import"].errors;
    // The layout is intact although set and import both tried to write it. The folder was made by
    // this test and handed to the runs, so the test removes it itself.
    EXPECT_EQ(read_whole_file(std::filesystem::path(folder) / "RAILDATA.DAT"), layout);
    std::filesystem::remove_all(folder);
}

TEST(Commands, TheCommandLineSaysWhatToDoNext)
{
    using transcript::menu;
    using transcript::save_question;
    // A JSON record built from the program's own field names: the first three are given here
    // because they are not plain numbers, and the loop adds the others. A field added to the table
    // is thus covered without a change here, though a_line would need its zero too.
    std::string json_row = "{\"name\":\"A\",\"length\":150,\"unit\":\"FEET\"";
    for (int field = 3; field < FIELD_COUNT; ++field) {
        std::string column = field_name(field);
        // The signal is given as the text "ctc" and the others as numbers, so the import has to
        // accept a word in lower case and save it as 1. The speed is 30 because 0 is below the
        // least speed a track may have.
        json_row += ",\"" + column + "\":" +
                    (column == "through_signal"  ? "\"ctc\""
                     : column == "through_speed" ? "30"
                                                 : "0");
    }
    const std::string a_json = "[" + json_row + "}]";
    const std::string a_line = "A   150.00 FEET 1 30 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\r\n";
    // The signalling as words in both cases of letters, CTC, ctc and abs, with the directions
    // still as numbers. The import must give the same bytes as layout. The file is called w.txt,
    // an extension that says nothing of its format, so the contents are read as CSV.
    const std::string words =
        header + "MAIN,1234.50,FEET,CTC,40,0,1,0,0,0,1,ctc,40,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0\r\n"
                 "MAIN,500.00,METER,abs,25,3,0,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0\r\n";
    // Several cases differ only in what decides the meaning of an argument. A JSON input is known
    // by its extension, or, from standard input, by its first byte once a byte order mark and
    // blanks are passed over. With draw the first word is the block's name even where a file is
    // called that, so {"draw", "lay.dat"} looks for the default data file and fails on it.
    run_commands({
        {"-f starts the menu on any path",
         {"-f", "./new.dat"},
         {},
         "4\nn\n",
         0,
         menu + save_question,
         "",
         {{"new.dat", ""}}},
        {"--file takes a path the question refuses",
         {"--file", "./lay.dat"},
         {{"lay.dat", layout}},
         "4\ny\n",
         0,
         menu + save_question,
         "",
         {}},
        {"an existing file starts the menu on it",
         {"lay.dat"},
         {{"lay.dat", layout}},
         "4\nn\n",
         0,
         menu + save_question,
         "",
         {}},
        {"-f without a file",
         {"-f"},
         {},
         "",
         2,
         "",
         "railblocks: -f needs the data file's name (try 'railblocks --help')\n",
         {}},
        {"-f with a file that cannot be made",
         {"-f", "none/x.dat"},
         {},
         "",
         2,
         "",
         "railblocks: 'none/x.dat' cannot be created: No such file or directory\n",
         {}},
        {"-V", {"-V"}, {}, "", 0, "railblocks " RAILBLOCKS_VERSION "\n", "", {}},
        {"an option is never a data file, even where a file has its name",
         {"-x"},
         {{"-x", layout}},
         "",
         2,
         "",
         "railblocks: unexpected argument '-x' (try 'railblocks --help')\n",
         {}},
        {"list reads standard input", {"list", "-"}, {}, layout, 0, table, "", {}},
        {"check reads standard input", {"check", "-"}, {}, layout, 0, "", "", {}},
        {"export reads standard input", {"export", "--file", "-"}, {}, layout, 0, exported, "", {}},
        {"draw reads standard input", {"draw", "main", "-", "--svg"}, {}, layout, 0, "*", "", {}},
        {"import cannot write standard input",
         {"import", "in.csv", "-"},
         {{"in.csv", csv}},
         "",
         2,
         "",
         "railblocks: import: the data file cannot be '-' here: standard input is read, never written (try "
         "'railblocks help import')\n",
         {}},
        {"the file given twice",
         {"list", "a.dat", "-f", "b.dat"},
         {},
         "",
         2,
         "",
         "railblocks: list: the data file is given twice: 'a.dat' and 'b.dat' (try 'railblocks help list')\n",
         {}},
        {"-f after a command", {"list", "-f", "lay.dat"}, {{"lay.dat", layout}}, "", 0, table, "", {}},
        {"json by its extension",
         {"import", "in.json", "-f", "x.dat"},
         {{"in.json", a_json}},
         "",
         0,
         "",
         "",
         {{"in.json", a_json}, {"x.dat", a_line}}},
        {"json by its first byte",
         {"import", "-", "x.dat"},
         {},
         "\xEF\xBB\xBF  \n" + a_json,
         0,
         "",
         "",
         {{"x.dat", a_line}}},
        {"csv by its extension",
         {"import", "in.csv", "x.dat"},
         {{"in.csv", csv}},
         "",
         0,
         "",
         "",
         {{"in.csv", csv}, {"x.dat", layout}}},
        {"CTC and ABS for a signalling column",
         {"import", "w.txt", "x.dat"},
         {{"w.txt", words}},
         "",
         0,
         "",
         "",
         {{"w.txt", words}, {"x.dat", layout}}},
        {"the block's name comes first",
         {"draw", "lay.dat"},
         {{"lay.dat", layout}},
         "",
         2,
         "",
         "railblocks: RAILDATA.DAT cannot be read: No such file or directory\n",
         {}},
        {"the block's name comes first, with a data file",
         {"draw", "lay.dat", "RAILDATA.DAT"},
         {{"lay.dat", layout}, {"RAILDATA.DAT", layout}},
         "",
         1,
         "",
         "railblocks: no block named lay.dat in RAILDATA.DAT; 'lay.dat' is a file: the block's name comes "
         "first "
         "(railblocks draw NAME lay.dat)\n",
         {}},
    });
}

TEST(Commands, DashFTakesAnAbsolutePath)
{
    std::string folder = make_session_folder();
    session_options options;
    options.folder = folder;
    options.arguments = {"-f", folder + "/abs.dat"};
    // The answers to the menu in order: 1 for a new block, then its name, length, feet, CTC and
    // speed. CTC takes no direction, so the next answer is already the first n, and the run of
    // them declines the parts and side tracks. Then 4 leaves and y saves. One answer too many or
    // too few would shift all those after it.
    session_result result = run_session("1\nyard\n150\nf\nc\n30\nn\nn\nn\nn\nn\nn\nn\nn\nn\n4\ny\n", options);
    EXPECT_EQ(result.status, 0);
    // The session's map names files relative to its folder, so the file given by its absolute path
    // appears as abs.dat. Finding it there and nothing else shows that the path was not joined to
    // the folder a second time.
    EXPECT_EQ(result.files,
              (Files{{"abs.dat",
                      "YARD   150.00 FEET 1 30 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\r\n"}}));
    std::filesystem::remove_all(folder);
}

TEST(Commands, ImportFailsWholeAndLeavesNothingBehind)
{
    // A folder as the input, which the import must refuse before it makes the data file. This case
    // stands above the skip, so it is tried even where devices and size limits cannot be.
    session_options folder;
    folder.folders = {"sub"};
    folder.arguments = {"import", "sub"};
    session_result result = run_session("", folder);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.errors, "railblocks: sub cannot be read: it is a folder\n");
    EXPECT_TRUE(result.files.empty());
    SKIP_UNDER_LAUNCHER("devices and file-size limits");
    session_options device;
    // A device without end: an import that tried to read it whole would not come back. It has to
    // be refused for what it is before any reading, and no RAILDATA.DAT may be left.
    device.arguments = {"import", "/dev/zero"};
    result = run_session("", device);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.errors, "railblocks: /dev/zero cannot be read: it is a device, not a file of records\n");
    EXPECT_TRUE(result.files.empty());
    // A save that fails after the import made its file leaves no file.
    session_options limited;
    limited.arguments = {"import", "in.csv", "new.dat"};
    limited.files = {{"in.csv", csv}};
    // Less than one record takes: MAIN's line alone is 76 bytes, so the save breaks off within it.
    // The table itself is sound, which puts the failure after the checks, at a time when new.dat
    // may already exist.
    limited.file_size_limit = 40;
    result = run_session("", limited);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.files, (Files{{"in.csv", csv}}));
}

TEST(Commands, EditsChangeTheSavedFileExactlyAsMeant)
{
    // The twenty side-track numbers of a record without side tracks. Ten fields are written before
    // it in the cases below, and zeros.substr(8) drops the first four numbers where a case gives
    // its own cross track.
    const std::string zeros = " 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\r\n";
    const std::string main_40 =
        "MAIN  1234.50 FEET 1 40 0 1 0 0 0 1 1 40 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\r\n";
    const std::string yard = "YARD   150.00 FEET 0 15 3 0 0 0 0" + zeros;
    // Three rows: MAIN in 1, its part in 2, YARD in 3. The cases with --at rest on this: 3 is
    // where a block begins, 4 is the place past the last, 2 would part MAIN from its own record,
    // and 5 is outside.
    const Files before = {{"RAILDATA.DAT", layout + yard}};
    std::string speed_45 = layout + yard;
    // The first match is MAIN's through track: the part is in METER and YARD reads FEET 0 15, so
    // neither can be hit by mistake.
    speed_45.replace(speed_45.find("FEET 1 40"), 9, "FEET 1 45");
    // The expected files are whole texts, so each case also proves that the other records kept
    // their bytes. Adding or removing a part must change two records: with a top part added,
    // YARD's top flag becomes 1 and the new record has its bottom flag set; with the left part
    // removed, MAIN's left flag goes back to 0. A refused edit leaves `after` empty, the file as
    // it was.
    run_commands({
        {"set a part's speed",
         {"set", "main", "--part", "left", "through_speed=20"},
         before,
         "",
         0,
         "",
         "",
         {{"RAILDATA.DAT", main_line + "MAIN   500.00 METER 0 20 3 0 1 0 0" + zeros + yard}}},
        {"set leaves what it does not name, even an absent track's stray values",
         {"set", "odd", "through_speed=20"},
         {{"RAILDATA.DAT", "ODD   150.00 FEET 0 15 3 0 0 0 0 0 1 20 0" + zeros.substr(8)}},
         "",
         0,
         "",
         "",
         {{"RAILDATA.DAT", "ODD   150.00 FEET 0 20 3 0 0 0 0 0 1 20 0" + zeros.substr(8)}}},
        {"add a block",
         {"add", "spur", "length=120", "unit=FEET", "through_signal=ABS", "through_speed=10",
          "through_direction=3"},
         before,
         "",
         0,
         "",
         "",
         {{"RAILDATA.DAT", layout + yard + "SPUR   120.00 FEET 0 10 3 0 0 0 0" + zeros}}},
        {"add a block to a new file",
         {"add", "spur", "-f", "new.dat", "length=120", "unit=FEET", "through_signal=CTC",
          "through_speed=10"},
         {},
         "",
         0,
         "",
         "",
         {{"new.dat", "SPUR   120.00 FEET 1 10 0 0 0 0 0" + zeros}}},
        {"add a part",
         {"add", "yard", "--part", "top", "length=100", "unit=METER", "through_signal=1", "through_speed=5"},
         before,
         "",
         0,
         "",
         "",
         {{"RAILDATA.DAT", layout + "YARD   150.00 FEET 0 15 3 0 0 1 0" + zeros +
                               "YARD   100.00 METER 1 5 0 0 0 0 1" + zeros}}},
        {"add a block at a row where a block begins",
         {"add", "spur", "--at", "3", "length=120", "unit=FEET", "through_signal=CTC", "through_speed=10"},
         before,
         "",
         0,
         "",
         "",
         {{"RAILDATA.DAT", layout + "SPUR   120.00 FEET 1 10 0 0 0 0 0" + zeros + yard}}},
        {"add a block at the row past the last",
         {"add", "spur", "--at", "4", "length=120", "unit=FEET", "through_signal=CTC", "through_speed=10"},
         before,
         "",
         0,
         "",
         "",
         {{"RAILDATA.DAT", layout + yard + "SPUR   120.00 FEET 1 10 0 0 0 0 0" + zeros}}},
        {"add a block at a part's row",
         {"add", "spur", "--at", "2", "length=120", "unit=FEET", "through_signal=CTC", "through_speed=10"},
         before,
         "",
         1,
         "",
         "railblocks: at: 2 is within the block 'MAIN'\n",
         {}},
        {"add a block beyond the rows",
         {"add", "spur", "--at", "5", "length=120", "unit=FEET", "through_signal=CTC", "through_speed=10"},
         before,
         "",
         1,
         "",
         "railblocks: at: 5 is outside 1 to 4\n",
         {}},
        {"add a part at a row",
         {"add", "yard", "--part", "top", "--at", "1", "length=100", "unit=METER", "through_signal=1",
          "through_speed=5"},
         before,
         "",
         2,
         "",
         "railblocks: add: --at goes with a new block: a structure part takes its block's place (try "
         "'railblocks help add')\n",
         {}},
        {"remove a part",
         {"remove", "main", "--part", "left"},
         before,
         "",
         0,
         "",
         "",
         {{"RAILDATA.DAT",
           "MAIN  1234.50 FEET 1 40 0 0 0 0 0 1 1 40 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\r\n" + yard}}},
        {"rename",
         {"rename", "yard", "depot"},
         before,
         "",
         0,
         "",
         "",
         {{"RAILDATA.DAT", layout + "DEPOT   150.00 FEET 0 15 3 0 0 0 0" + zeros}}},
        {"delete",
         {"delete", "main"},
         before,
         "",
         0,
         "",
         "railblocks: deleted 2 records named 'MAIN'\n",
         {{"RAILDATA.DAT", yard}}},
        {"FILE goes last",
         {"delete", "main", "RAILDATA.DAT"},
         before,
         "",
         0,
         "",
         "railblocks: deleted 2 records named 'MAIN'\n",
         {{"RAILDATA.DAT", yard}}},
        {"FILE goes last after the fields",
         {"set", "main", "through_speed=45", "RAILDATA.DAT"},
         before,
         "",
         0,
         "",
         "",
         {{"RAILDATA.DAT", speed_45}}},
        {"a value out of its range",
         {"set", "main", "through_speed=61"},
         before,
         "",
         1,
         "",
         "railblocks: through_speed: '61' is outside 5 to 60\n",
         {}},
        {"a length out of its range",
         {"set", "main", "length=50"},
         before,
         "",
         1,
         "",
         "railblocks: length: '50' is outside 100 to 10000\n",
         {}},
        {"a unit that is none",
         {"set", "main", "unit=MILES"},
         before,
         "",
         1,
         "",
         "railblocks: unit: 'MILES' is neither FEET nor METER\n",
         {}},
        {"a direction under CTC",
         {"set", "main", "through_direction=1"},
         before,
         "",
         1,
         "",
         "railblocks: through_direction: '1' must be 0 under CTC\n",
         {}},
        {"a side track without its values",
         {"set", "yard", "cross_exists=1"},
         before,
         "",
         1,
         "",
         "railblocks: cross_exists=yes needs cross_signal and cross_speed\n",
         {}},
        {"a name in use",
         {"rename", "yard", "main"},
         before,
         "",
         1,
         "",
         "railblocks: name: 'MAIN' is in use\n",
         {}},
        {"a side that is taken",
         {"add", "main", "--part", "left", "length=100", "unit=FEET", "through_signal=1", "through_speed=5"},
         before,
         "",
         1,
         "",
         "railblocks: block 'MAIN' has a left structure part\n",
         {}},
        {"a part that is not there",
         {"remove", "yard", "--part", "left"},
         before,
         "",
         1,
         "",
         "railblocks: block 'YARD' has no left structure part\n",
         {}},
        {"no such block",
         {"delete", "spur"},
         before,
         "",
         1,
         "",
         "railblocks: no block is named 'SPUR'\n",
         {}},
        {"no FIELD=VALUE",
         {"set", "main", "fast"},
         before,
         "",
         2,
         "",
         "railblocks: set: 'fast' is not FIELD=VALUE (try 'railblocks help set')\n",
         {}},
        {"remove with no side",
         {"remove", "main"},
         before,
         "",
         2,
         "",
         "railblocks: remove: --part is required (try 'railblocks help remove')\n",
         {}},
        {"a side that is none",
         {"remove", "main", "--part", "middle"},
         before,
         "",
         2,
         "",
         "railblocks: remove: --part: middle not in {left,right,top,bottom} (try 'railblocks help remove')\n",
         {}},
        {"a missing file is not made by set",
         {"set", "main", "through_speed=20"},
         {},
         "",
         2,
         "",
         "railblocks: RAILDATA.DAT cannot be read: No such file or directory\n",
         {}},
    });
}

TEST(Commands, AnEditOfAFileNotReadInFullKeepsItsBackup)
{
    // A record that cannot be saved as it was read: the word after the last field has no place in
    // a record, and 1234.5 is written back as 1234.50. The edit is still allowed, so the only copy
    // of the lost text is the backup, which must hold these very bytes.
    const std::string odd =
        "MAIN 1234.5 FEET 1 40 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 extra\r\n";
    run_commands({
        {"set",
         {"set", "main", "through_speed=45"},
         {{"RAILDATA.DAT", odd}},
         "",
         0,
         "",
         "railblocks: warning: RAILDATA.DAT was not read in full: 1 line could not be read as it stands "
         "(line 1); 'railblocks check' tells more\n"
         "railblocks: the old contents of RAILDATA.DAT are kept as RAILDATA.DAT.bak\n",
         {{"RAILDATA.DAT", "MAIN  1234.50 FEET 1 45 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\r\n"},
          {"RAILDATA.DAT.bak", odd}}},
    });
}

TEST(Commands, NamesTypedInUtf8AreKeptAsTheDataFilesLatin1)
{
    SKIP_UNDER_LAUNCHER("a UTF-8 locale of this system");
    // The part of a record after the through direction: four flags and twenty side-track numbers.
    // The texts below write the direction themselves, as in "FEET 1 30 0" + zeros24.
    const std::string zeros24 = " 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\r\n";
    // Short spellings of the fields a new block needs. f must be saved as FEET and ctc as 1, which
    // the expected lines then show along with the names.
    const std::vector<std::string> track = {"length=150", "unit=f", "through_signal=ctc", "through_speed=30"};
    // Both variables are set because LC_ALL outranks LANG: one already set where the tests run
    // would otherwise decide the locale, and the cases for C and for UTF-8 would come out alike.
    auto run = [&](std::vector<std::string> arguments, const Files& files, const char* locale) {
        session_options options;
        options.arguments = std::move(arguments);
        options.files = files;
        options.environment = {{"LANG", locale}, {"LC_ALL", locale}};
        return run_session("", options);
    };
    auto add = [&](const std::string& name) {
        std::vector<std::string> arguments = {"add", name};
        arguments.insert(arguments.end(), track.begin(), track.end());
        return arguments;
    };
    session_result added = run(add("z\xc3\xbcrich"), {}, "C.UTF-8");
    EXPECT_EQ(added.status, 0) << added.errors;
    // Upper-cased a to z, as the menu's name question does; the umlaut is one Latin-1 byte.
    const std::string zurich = "Z\xfcRICH   150.00 FEET 1 30 0" + zeros24;
    // Seven bytes were typed and six are saved. The letters a to z are raised, but the umlaut
    // keeps its case, so it is the lower-case fc that stands between Z and RICH.
    EXPECT_EQ(added.files["RAILDATA.DAT"], zurich);
    // A letter whose UTF-8 holds a byte that alone would be a C1 control.
    session_result uber = run(add("\xc3\x9c"
                                  "BER"),
                              {{"RAILDATA.DAT", zurich}}, "C.UTF-8");
    EXPECT_EQ(uber.status, 0) << uber.errors;
    // The literal is split after \xdc because a hexadecimal escape takes in every hex digit that
    // follows, and B and E are such digits. In "Z\xfcRICH" no split is needed, since R is none.
    EXPECT_EQ(uber.files["RAILDATA.DAT"], zurich +
                                              "\xdc"
                                              "BER   150.00 FEET 1 30 0" +
                                              zeros24);
    session_result renamed =
        run({"rename", "z\xc3\xbcrich", "\xc3\x84rger"}, {{"RAILDATA.DAT", zurich}}, "C.UTF-8");
    // Both names come from the command line, so both must be turned into Latin-1: the old one to
    // be found among the saved records, the new one to be written. Without the first, the block
    // would be reported as missing.
    EXPECT_EQ(renamed.status, 0) << renamed.errors;
    EXPECT_EQ(renamed.files["RAILDATA.DAT"], "\xc4RGER   150.00 FEET 1 30 0" + zeros24);
    // Shown in UTF-8, in list's columns and in export.
    session_result list = run({"list"}, {{"RAILDATA.DAT", zurich}}, "C.UTF-8");
    // The name is seven bytes in this output but six characters wide, and the columns are laid out
    // by characters. Counted in bytes, the NAME column would be one wider and the heading would
    // stand out of line with the row.
    EXPECT_EQ(list.output, "NAME    LENGTH  UNIT  THROUGH TRACK  ADJOINS  SIDE TRACKS\n"
                           "Z\xc3\xbcRICH  150.00  FEET  CTC 30 mph     -        -\n");
    session_result csv = run({"export"}, {{"RAILDATA.DAT", zurich}}, "C.UTF-8");
    EXPECT_NE(csv.output.find("\"Z\xc3\xbcRICH\",\"\",150.00"), std::string::npos) << csv.output;
    // Beyond Latin-1: refused, quoted as typed, nothing made.
    session_result lodz = run(add("\xc5\x81\xc3\xb3"
                                  "d\xc5\xba"),
                              {}, "C.UTF-8");
    EXPECT_EQ(lodz.status, 1);
    EXPECT_EQ(lodz.errors, "railblocks: name: '\xc5\x81\xc3\xb3"
                           "d\xc5\xba' holds a character beyond Latin-1, which a data file cannot hold\n");
    // There was no data file before, and a refused name must not leave an empty one behind. The
    // check of the name has to come before the file is made.
    EXPECT_EQ(lodz.files, Files{});
    session_result renamed_far = run({"rename", "z\xc3\xbcrich",
                                      "\xc5\x81\xc3\xb3"
                                      "d\xc5\xba"},
                                     {{"RAILDATA.DAT", zurich}}, "C.UTF-8");
    EXPECT_EQ(renamed_far.status, 1);
    EXPECT_EQ(renamed_far.files["RAILDATA.DAT"], zurich);
    // A refusal quotes a typed name whole, never a broken byte.
    session_result twice = run(add("z\xc3\xbcrich"), {{"RAILDATA.DAT", zurich}}, "C.UTF-8");
    EXPECT_EQ(twice.errors, "railblocks: name: 'Z\xc3\xbcRICH' is in use\n");
    // A locale this system does not have is C: the same UTF-8 name is refused as there.
    for (const char* locale : {"C", "xx_XX.UTF-8"}) {
        // In the C locale the two bytes of the typed letter count as two characters. The first,
        // c3, is a Latin-1 letter and is shown in UTF-8 as c3 83; the second, 84, is a control
        // character, shown as ? and the ground for the refusal. substr(6) drops the old name, six
        // bytes long in the data file, to put plain ZURICH in its place.
        session_result in_c = run({"rename", "zurich", "\xc3\x84rger"},
                                  {{"RAILDATA.DAT", "ZURICH" + zurich.substr(6)}}, locale);
        EXPECT_EQ(in_c.status, 1) << locale;
        EXPECT_EQ(in_c.errors, "railblocks: name: '\xc3\x83?rger' holds a control character\n") << locale;
    }
}

TEST(Commands, TheBookIsWrittenAsSafelyAsTheDataFile)
{
    SKIP_UNDER_LAUNCHER("links, FIFOs and file-size limits");
    const Files file = {{"RAILDATA.DAT", layout}};
    // Runs book with the given arguments, on the usual layout unless the caller brought files of
    // its own. The options are taken by value, so the arguments set here do not appear in the
    // caller's copy, and a later comparison with its files is still sound.
    auto book = [&](std::vector<std::string> arguments, session_options options = {}) {
        options.arguments = std::move(arguments);
        if (options.files.empty()) {
            options.files = file;
        }
        return run_session("", options);
    };
    // Only a name a book is written as: HTML or PDF.
    for (const char* out : {"x.png", "RAILDATA.DAT", "book"}) {
        // RAILDATA.DAT is among the names because the check of the ending alone already protects
        // it. The case of a data file whose name does end in .html needs the separate check below.
        session_result named = book({"book", "-o", out});
        EXPECT_EQ(named.status, 2) << out;
        EXPECT_EQ(named.errors, "railblocks: " + std::string(out) +
                                    " cannot be made: a book is written as HTML (-o NAME.html or .htm) or "
                                    "printed to PDF (-o NAME.pdf)\n")
            << out;
        EXPECT_EQ(named.files, file) << out;
    }
    // Never over the data file, whatever name it goes by.
    session_options html_data;
    // The data file carries a name that a book may have, so the rule about endings lets it through
    // and only a comparison of the two files can stop the write. The second run spells the same
    // file as ./lay.html, which a comparison of the names as text would miss.
    html_data.files = {{"lay.html", layout}};
    session_result itself = book({"book", "lay.html", "-o", "lay.html"}, html_data);
    EXPECT_EQ(itself.status, 2);
    EXPECT_EQ(itself.errors, "railblocks: lay.html cannot be written: it is the data file itself\n");
    EXPECT_EQ(itself.files, html_data.files);
    session_result other_name = book({"book", "lay.html", "-o", "./lay.html"}, html_data);
    EXPECT_EQ(other_name.status, 2);
    EXPECT_EQ(other_name.files, html_data.files);
    // Never through a link, never into a FIFO (refused at once, never waiting for a reader).
    session_options link;
    // The link points to a file that is not the program's. Comparing all files afterwards shows
    // that notes.txt still says "mine": the book was neither written through the link nor put in
    // its place.
    link.files = {{"RAILDATA.DAT", layout}, {"notes.txt", "mine"}};
    link.links = {{"book.html", "notes.txt"}};
    session_result linked = book({"book", "-o", "book.html"}, link);
    EXPECT_EQ(linked.status, 2);
    EXPECT_EQ(
        linked.errors,
        "railblocks: book.html cannot be written: it is not a regular file (a link, a folder or a device)\n");
    EXPECT_EQ(linked.files, link.files);
    session_options fifo;
    fifo.files = file;
    fifo.fifos = {"book.html"};
    session_result piped = book({"book", "-o", "book.html"}, fifo);
    EXPECT_EQ(piped.status, 2);
    EXPECT_EQ(piped.files, file);
    // The system's reason for a folder that is not there; an empty name is no name.
    session_result nowhere = book({"book", "-o", "missing/book.html"});
    EXPECT_EQ(nowhere.status, 2);
    EXPECT_EQ(nowhere.errors,
              "railblocks: missing/book.html cannot be written: no new file can be made in the "
              "folder 'missing': No such file or directory\n");
    // A name of 305 characters, past the 255 that common file systems allow for one. The ending is
    // a proper one, so the refusal comes from the system and its reason must be passed on.
    const std::string too_long = std::string(300, 'n') + ".html";
    session_result unnamed = book({"book", "-o", too_long});
    EXPECT_EQ(unnamed.status, 2);
    EXPECT_EQ(unnamed.errors, "railblocks: " + too_long + " cannot be written: File name too long\n");
    EXPECT_EQ(unnamed.files, file);
    session_result empty = book({"book", "-o", ""});
    EXPECT_EQ(empty.status, 2);
    EXPECT_EQ(empty.errors,
              "railblocks: book: -o needs a file name ('-' for standard output) (try 'railblocks "
              "help book')\n");
    // A full disk leaves the old book whole.
    session_options full;
    full.files = {{"RAILDATA.DAT", layout}, {"book.html", "the old book"}};
    // Room for the first 600 bytes of a book and no more, so the write starts and then fails. The
    // old book must still be there in full, and no half-written file beside it, since the files
    // are compared as a whole.
    full.file_size_limit = 600;
    session_result cut = book({"book", "-o", "book.html"}, full);
    EXPECT_EQ(cut.status, 2);
    EXPECT_EQ(cut.errors, "railblocks: book.html cannot be written: File too large; it is left as it was\n");
    EXPECT_EQ(cut.files, full.files);
    // A sound book replaces the old one whole.
    session_options room;
    // The same old book without the limit. Together with the run before, it shows that the limit
    // was the cause of that failure and that an existing book is no obstacle in itself.
    room.files = full.files;
    session_result made = book({"book", "-o", "book.html"}, room);
    EXPECT_EQ(made.status, 0) << made.errors;
    EXPECT_EQ(made.files["book.html"].rfind("<!DOCTYPE html>", 0), 0U);
}

TEST(Commands, StandardInputIsReadByTheBookAndNeverTheMenusDataFile)
{
    session_options input;
    // For book the dash is a source to read once, and its title says where the layout came from.
    // The menu program takes its answers from standard input, so the same dash there is refused
    // before anything is read, and no file called - is made.
    input.arguments = {"book", "-"};
    session_result book = run_session(layout, input);
    EXPECT_EQ(book.status, 0) << book.errors;
    EXPECT_NE(book.output.find("Layout book: standard input"), std::string::npos);
    EXPECT_TRUE(book.files.empty());
    session_options menu;
    menu.arguments = {"-f", "-"};
    session_result refused = run_session("", menu);
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.errors,
              "railblocks: the menu program reads its answers from standard input, so '-' cannot "
              "be its data file (try 'railblocks --help')\n");
    EXPECT_TRUE(refused.files.empty());
}

TEST(Commands, AnImportFromStandardInputThatCannotBeReadSaysSoAndMakesNothing)
{
    SKIP_UNDER_LAUNCHER("a folder as standard input");
    // A folder given as standard input opens, but every read of it fails.
    std::string folder = make_session_folder();
    // The redirection is done by the shell, since a folder has to be opened as standard input
    // before the program starts. The messages go to a file in the same folder, as system gives
    // back only the status.
    std::string command = std::string(RAILBLOCKS_BINARY) + " import - " + folder + "/out.dat < " + folder +
                          " 2> " + folder + "/errors";
    int status = std::system(command.c_str());
    // The status from system is in the form of wait: WEXITSTATUS has a meaning only after
    // WIFEXITED has said that the program ended by itself. A run ended by a signal therefore fails
    // here instead of being read as some number.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << status;
    EXPECT_EQ(read_whole_file(std::filesystem::path(folder) / "errors"),
              "railblocks: standard input cannot be read: Is a directory\n");
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(folder) / "out.dat"));
    std::filesystem::remove_all(folder);
}

TEST(Commands, NamesAndOptionsMeanWhatTheySay)
{
    const Files file = {{"RAILDATA.DAT", layout}};
    // Pairs of near-alike cases are set apart here. A part needs its block, so add with --part
    // fails on a missing file where a plain add would make it. A name of FILE_PATH_SIZE characters
    // would fit but for its terminator, and must be refused. With --as-is the import keeps a
    // length of 50 and a speed of 0, which lie outside the ranges it otherwise holds rows to.
    run_commands({
        {"a file named like a command does not take it over",
         {"list"},
         {{"RAILDATA.DAT", layout}, {"list", layout}},
         "",
         0,
         table,
         "",
         {}},
        {"a part is never added to a missing file, nor the file made",
         {"add", "main", "--part", "left", "length=120", "unit=f", "through_signal=ctc", "through_speed=30",
          "none.dat"},
         {},
         "",
         2,
         "",
         "railblocks: none.dat cannot be read: No such file or directory\n",
         {}},
        {"after -- an option is a file's name",
         {"list", "--", "--help"},
         file,
         "",
         2,
         "",
         "railblocks: --help cannot be read: No such file or directory\n",
         {}},
        {"import --as-is keeps an odd file as it is held",
         {"import", "--as-is", "odd.csv", "odd.dat"},
         {{"odd.csv",
           csv_header + "yard,50.00,\"feet\",1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0\r\n"}},
         "",
         0,
         "",
         "",
         {{"odd.csv",
           csv_header + "yard,50.00,\"feet\",1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0\r\n"},
          {"odd.dat", "yard    50.00 feet 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\r\n"}}},
        {"a data file's name too long for the menu program, by its terminator alone",
         {"-f", std::string(FILE_PATH_SIZE, 'n')},
         {},
         "",
         2,
         "",
         "railblocks: the data file's name is too long\n",
         {}},
        {"check of a missing file makes none",
         {"check", "missing.dat"},
         {},
         "",
         2,
         "",
         "railblocks: missing.dat cannot be read: No such file or directory\n",
         {}},
        {"book of a missing file makes none",
         {"book", "missing.dat"},
         {},
         "",
         2,
         "",
         "railblocks: missing.dat cannot be read: No such file or directory\n",
         {}},
        {"export of a file read in part warns",
         {"export", "odd.dat"},
         {{"odd.dat", "A 150 FEET\r\n"}},
         "",
         0,
         "*",
         "railblocks: warning: odd.dat was not read in full: 1 line could not be read as it stands (line 1); "
         "'railblocks check' tells more\n",
         {}},
        {"labels go with an SVG",
         {"draw", "main", "--labels"},
         file,
         "",
         2,
         "",
         "railblocks: draw: --labels goes with --svg (try 'railblocks help draw')\n",
         {}},
        {"leading zeros are the same number",
         {"set", "main", "through_speed=000045"},
         file,
         "",
         0,
         "",
         "",
         {{"RAILDATA.DAT",
           "MAIN  1234.50 FEET 1 45 0 1 0 0 0 1 1 40 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\r\n" + part_line}}},
        {"an empty unit is no unit",
         {"set", "main", "unit="},
         file,
         "",
         1,
         "",
         "railblocks: unit: '' is neither FEET nor METER\n",
         {}},
        {"nor of a new block's name",
         {"add", "MA\x1aIN", "length=300", "unit=FEET", "through_signal=CTC", "through_speed=30"},
         file,
         "",
         1,
         "",
         "railblocks: name: 'MA?IN' holds a NUL or Ctrl-Z byte, which a data file cannot hold\n",
         {}},
        {"Ctrl-Z is no part of a name",
         {"rename", "main", "MA\x1aIN"},
         file,
         "",
         1,
         "",
         "railblocks: name: 'MA?IN' holds a NUL or Ctrl-Z byte, which a data file cannot hold\n",
         {}},
    });
}

TEST(Commands, AFolderGivenAsTheDataFileIsLeftAlone)
{
    session_options options;
    options.arguments = {"list", "sub"};
    options.folders = {"sub"};
    // The folder is made here, not left to the session, so that it still stands after the run and
    // can be looked at. The map of files cannot show whether sub is still a folder.
    options.folder = make_session_folder();
    session_result result = run_session("", options);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.errors, "railblocks: sub cannot be read: Is a directory\n");
    EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::path(options.folder) / "sub"));
    std::filesystem::remove_all(options.folder);
}

TEST(Commands, ABackupThatCannotBeKeptStopsTheSave)
{
    SKIP_UNDER_LAUNCHER("a folder in the backup's place");
    // import keeps a file that held records as .bak: a folder there cannot be replaced by it.
    session_options options;
    options.arguments = {"import", "in.csv"};
    options.files = {{"in.csv", csv}, {"RAILDATA.DAT", main_line}};
    // A folder with something in it stands where the backup has to go, and a file cannot take the
    // place of a folder. The old records could then be lost by saving over them, so the import
    // must stop with status 2 and both files unchanged.
    options.folders = {"RAILDATA.DAT.bak/inside"};
    session_result result = run_session("", options);
    EXPECT_EQ(result.status, 2);
    EXPECT_NE(result.errors.find("could not be kept as a backup, so it was not saved over"),
              std::string::npos)
        << result.errors;
    EXPECT_EQ(result.files, (Files{{"in.csv", csv}, {"RAILDATA.DAT", main_line}}));
}

TEST(Commands, WorkWithStandardInputClosed)
{
    // A job started with its input closed: the files the run opens get the lowest numbers, 0 first.
    SKIP_UNDER_LAUNCHER("closing standard input through the shell");
    std::string folder = make_session_folder();
    std::ofstream(std::filesystem::path(folder) / "RAILDATA.DAT", std::ios::binary) << layout;
    // The start of each command line: go to the test's folder, keep the program's state there too
    // and not in the user's home, then run the program. What is closed or redirected is added by
    // each line below, as that is what differs.
    std::string run = "cd " + shell_quoted(folder) +
                      " && XDG_STATE_HOME=" + shell_quoted(folder + "/.state") + " " +
                      shell_quoted(session_program());
    // The output must be the status alone: with standard error joined to it, a warning or a
    // failure would show before the word status. The 45 in the file then proves that the edit was
    // really made with descriptor 0 free to be given to the data file.
    EXPECT_EQ(shell_output(run + " set main through_speed=45 <&- 2>&1; echo status $?"), "status 0\n");
    EXPECT_EQ(read_whole_file(std::filesystem::path(folder) / "RAILDATA.DAT"),
              "MAIN  1234.50 FEET 1 45 0 1 0 0 0 1 1 40 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\r\n" + part_line);
    EXPECT_EQ(shell_output(run + " check <&- 2>&1; echo status $?"), "status 0\n");
    // The menu program reads no answer from the data file, which would otherwise take the lowest number, 0.
    std::string saved = read_whole_file(std::filesystem::path(folder) / "RAILDATA.DAT");
    // A closed input must look like one that ends at once. Both runs are made the same way, so
    // whatever the menu says on meeting the end of its input is compared without being spelled out
    // here.
    EXPECT_EQ(shell_output(run + " -f RAILDATA.DAT <&- 2>&1; echo status $?"),
              shell_output(run + " -f RAILDATA.DAT </dev/null 2>&1; echo status $?"));
    EXPECT_EQ(read_whole_file(std::filesystem::path(folder) / "RAILDATA.DAT"), saved);
    // With standard error closed, a message never lands in the data file, which would take number 2.
    EXPECT_EQ(shell_output(run + " set nosuch through_speed=45 2>&-; echo status $?"), "status 1\n");
    EXPECT_EQ(read_whole_file(std::filesystem::path(folder) / "RAILDATA.DAT"), saved);
    std::filesystem::remove_all(folder);
}

TEST(Commands, TheReadmeAndTheManualListEveryCommandOfTheUsage)
{
    // The usage is made from the program's table of commands; the documents are held to it here.
    session_options options;
    options.arguments = {"--help"};
    std::string usage = run_session("", options).output;
    std::string readme = read_whole_file(std::filesystem::path(RAILBLOCKS_SOURCE_DIR) / "README.md");
    std::string manual =
        read_whole_file(std::filesystem::path(RAILBLOCKS_SOURCE_DIR) / "man" / "railblocks.1");
    std::size_t from = usage.find("Commands:\n");
    ASSERT_NE(from, std::string::npos) << usage;
    int listed = 0;
    // Starts after the ten characters of "Commands:\n" and takes one line at a time. It ends at
    // the first line not indented by exactly two spaces, so a line indented further is not
    // mistaken for a command.
    for (std::size_t at = from + 10; usage.compare(at, 2, "  ") == 0 && usage[at + 2] != ' ';) {
        std::size_t end = usage.find('\n', at);
        std::string line = usage.substr(at + 2, end - at - 2);
        std::string name = line.substr(0, line.find(' '));
        // The README lists the commands of the build with every part; one without the editor says so.
        const std::string absent = ": not in this build (see serve)";
        if (line.size() > absent.size() &&
            line.compare(line.size() - absent.size(), absent.size(), absent) == 0) {
            // Cuts off the note on what this build lacks, leaving the line as a build with every
            // part prints it. Without this the README would have to match each kind of build.
            line.erase(line.size() - absent.size());
        }
        EXPECT_NE(readme.find("\n    railblocks " + line + "\n"), std::string::npos) << line;
        EXPECT_NE(manual.find("\n.B railblocks " + name + "\n"), std::string::npos) << name;
        ++listed;
        at = end + 1;
    }
    // Keeps the loop from passing by finding nothing: a change to the usage that ended it early
    // would leave the documents unchecked. The number has to be changed along with the table of
    // commands.
    EXPECT_EQ(listed, 15);
}

TEST(Commands, TheManualListsTheEditorsKeysFromItsKeyTable)
{
    // `help edit` lists the key table; the README runs it as an example, and the manual is held to it here.
    session_options options;
    options.arguments = {"help", "edit"};
    std::string help = run_session("", options).output;
    std::size_t from = help.find("\nKeys:\n");
    session_options edit;
    edit.arguments = {"edit"};
    // The place of the keys is looked up above but asserted only after this: a build without the
    // editor prints no keys, and must be skipped instead of failing for it.
    if (run_session("", edit).errors.find("this build has no full-screen editor") != std::string::npos) {
        GTEST_SKIP() << "this build has no full-screen editor, so no keys to list";
    }
    ASSERT_NE(from, std::string::npos) << help;
    std::string manual =
        read_whole_file(std::filesystem::path(RAILBLOCKS_SOURCE_DIR) / "man" / "railblocks.1");
    std::size_t block = manual.find("The keys, from the editor's own table:");
    ASSERT_NE(block, std::string::npos);
    std::size_t end = manual.find("\n.fi\n", block);
    std::size_t start = manual.find("\n.nf\n", block);
    ASSERT_NE(end, std::string::npos);
    ASSERT_NE(start, std::string::npos);
    // Both sides are cut to the list alone. start + 5 passes over "\n.nf\n", and the length end -
    // start - 4 takes in the line end just before .fi, as help ends its list with one too. On the
    // other side from + 7 passes over "\nKeys:\n" and runs to the end of the help.
    EXPECT_EQ(manual.substr(start + 5, end - start - 4), help.substr(from + 7))
        << "regenerate the manual's list from 'railblocks help edit'";
}

TEST(Commands, TheHelpDescribesTheEditorOnlyWhereTheBuildHasIt)
{
    session_options edit;
    edit.arguments = {"edit"};
    session_options help;
    help.arguments = {"help", "edit"};
    session_options usage;
    usage.arguments = {"--help"};
    std::string said = run_session("", edit).errors;
    std::string edit_help = run_session("", help).output;
    std::string usage_text = run_session("", usage).output;
    // What the build has is asked of the program itself, by what edit says, and not of the system
    // the test runs on. The usage and the help must then agree with that answer, one way or the
    // other.
    if (said.find("this build has no full-screen editor") == std::string::npos) {
        EXPECT_NE(edit_help.find("The full-screen editor on FILE"), std::string::npos) << edit_help;
        EXPECT_NE(usage_text.find("  the full-screen editor\n"), std::string::npos) << usage_text;
        return;
    }
    // A build without it (Windows) says so wherever it is asked, and names where the editing is.
    EXPECT_EQ(said,
              "railblocks: this build has no full-screen editor; 'railblocks serve FILE' edits the layout "
              "in a browser, and set, add, remove, rename and delete change it from the command line\n");
    EXPECT_EQ(edit_help, "Usage: railblocks edit [--log LOG] [FILE]\n"
                         "This build has no full-screen editor; 'railblocks serve FILE' edits the\n"
                         "layout in a browser, and set, add, remove, rename and delete change it from\n"
                         "the command line.\n");
    EXPECT_NE(usage_text.find("  the full-screen editor: not in this build (see serve)\n"), std::string::npos)
        << usage_text;
}

TEST(Commands, AnEditKeepsTheModeOfAFileOfAnyName)
{
    // A name of one character too: the save replaces the file it opened, whatever its name's length.
    SKIP_UNDER_LAUNCHER("POSIX modes");
    for (const std::string name : {"x", "RAILDATA.DAT"}) {
        std::string folder = make_session_folder();
        std::ofstream(std::filesystem::path(folder) / name, std::ios::binary) << layout;
        // Only the owner may read and write: narrower than what a new file usually gets. A save
        // that puts a new file in place of the old must carry these bits over, or a private layout
        // would become readable to others.
        std::filesystem::permissions(std::filesystem::path(folder) / name,
                                     std::filesystem::perms::owner_read |
                                         std::filesystem::perms::owner_write);
        session_options options;
        options.folder = folder;
        options.arguments = {"set", "main", "through_speed=45", name};
        session_result result = run_session("", options);
        EXPECT_EQ(result.status, 0) << name << ": " << result.errors;
        EXPECT_EQ(std::filesystem::status(std::filesystem::path(folder) / name).permissions(),
                  std::filesystem::perms::owner_read | std::filesystem::perms::owner_write)
            << name;
        std::filesystem::remove_all(folder);
    }
}

// 7,000 blocks of varied records, far more than the least worth loading,
// formatting or reading in pieces: every fifth block with a left part (with
// `more`, a second part too, and a record outside the rules every thousandth
// block), and every seventh named beginning with `quoted`, which needs
// quoting in CSV and escaping in JSON.
static std::string varied_layout(const char* quoted, bool more)
{
    std::string bytes;
    for (int i = 0; i < 7000; ++i) {
        // The number makes the name, which is then brought to six characters: R42 is padded, and
        // A,"1004 is cut to A,"100. Names in the quoted group can therefore repeat, so tests on
        // this layout count records and compare whole texts, and do not look a block up by its
        // name.
        std::string name = (i % 7 == 3 ? quoted : "R") + std::to_string(i);
        name.resize(6, ' ');
        // Every fifth block is in ABS with a cross track and flags for adjoining parts; the others
        // are in CTC with a left-to-top track, 1 0 25 3, under ABS in both directions. A mixture
        // in every stretch of the file means that each piece formatted on its own meets both kinds
        // of line.
        bytes += name + (i % 5 == 0
                             ? "  1234.50 METER 0 30 2 1 0 0 1 1 1 40 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\r\n"
                             : "   150.00 FEET 1 30 0 0 0 0 0 0 0 0 0 1 0 25 3 0 0 0 0 0 0 0 0 0 0 0 0\r\n");
        if (i % 5 == 0) {
            bytes += name + "   500.00 METER 0 25 3 0 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\r\n";
        }
        if (i % 5 == 0 && more) {
            bytes += name + "   500.00 METER 0 25 3 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\r\n";
        }
        // Seven records in all, at 999, 1999 and so on to 6999, with a length of 50 and a speed of
        // 90, both out of range. With them and two parts for each of the 1,400 fifth blocks, the
        // layout has 7000 + 2800 + 7 records; without `more` it has 7000 + 1400.
        if (i % 1000 == 999 && more) {
            bytes += name + "    50.00 FEET 1 90 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\r\n";
        }
    }
    return bytes;
}

TEST(Commands, ALargeFileListsExportsAndChecksTheSameOnOneTwoOrAllProcessors)
{
    // Far more than the least worth loading or formatting in parts, so that the helpers are started
    // where there are processors for them: none on one, one on two. Blocks with parts, side tracks,
    // names that need quoting and a fault or two, so that every piece holds rows of every kind.
    SKIP_UNDER_LAUNCHER("taskset is a Linux tool");
    if (shell_output("command -v taskset").empty()) {
        GTEST_SKIP() << "taskset is not installed";
    }
    std::string folder = make_session_folder();
    std::string bytes = varied_layout("A,\"", true);
    std::ofstream(std::filesystem::path(folder) / "big.dat", std::ios::binary) << bytes;
    std::string in_folder = "cd " + shell_quoted(folder) + " && ";
    for (const char* command : {"list", "check", "export", "export --format tsv --words",
                                "export --format json", "export --separator ';'"}) {
        // The run on the processors as they are is the measure for the pinned ones. Standard error
        // is joined in, so warnings too must be the same, and in the same place, however many
        // helpers were at work.
        std::string all =
            shell_output(in_folder + shell_quoted(RAILBLOCKS_BINARY) + " " + command + " big.dat 2>&1");
        // Makes sure that there is real output to compare: a command that failed in the same way
        // on any number of processors would otherwise pass with a short message.
        EXPECT_GT(all.size(), 100000U) << command;
        for (const char* processors : {"0", "0,1"}) {
            std::string pinned =
                shell_output(in_folder + "taskset -c " + processors + " " + shell_quoted(RAILBLOCKS_BINARY) +
                             " " + command + " big.dat 2>&1");
            if (pinned.rfind("taskset:", 0) == 0) {
                continue; // that processor is not this process's to run on
            }
            EXPECT_EQ(pinned, all) << command << " on processors " << processors;
        }
    }
    std::string list = shell_output(in_folder + shell_quoted(RAILBLOCKS_BINARY) + " list big.dat");
    // A line for each of the 9,807 records and one for the heading. The runs were compared only
    // with each other so far; this count would catch a piece lost or doubled in all of them alike.
    EXPECT_EQ(std::count(list.begin(), list.end(), '\n'), 7000 + 2 * 1400 + 7 + 1);
    // Written a MiB or so at a time: every line once, in order, the last ones too.
    std::string json =
        shell_output(in_folder + shell_quoted(RAILBLOCKS_BINARY) + " export --format json big.dat");
    EXPECT_GT(json.size(), std::size_t{2} << 20);
    EXPECT_EQ(std::count(json.begin(), json.end(), '\n'),
              7000 + 2 * 1400 + 7 + 2); // a record a line, and [ ]
    EXPECT_EQ(json.compare(json.size() - 4, 4, "}\n]\n"), 0);
    std::filesystem::remove_all(folder);
}

// The save formats its lines in pieces on every processor, and on one in
// batches of its own: the file saved is the same bytes either way.
TEST(Commands, ALargeFileIsSavedTheSameOnOneTwoOrAllProcessors)
{
    SKIP_UNDER_LAUNCHER("taskset is a Linux tool");
    if (shell_output("command -v taskset").empty()) {
        GTEST_SKIP() << "taskset is not installed";
    }
    std::string folder = make_session_folder();
    std::filesystem::path data = std::filesystem::path(folder) / "RAILDATA.DAT";
    std::string bytes = varied_layout("A,\"", true);
    std::string in_folder = "cd " + shell_quoted(folder) + " && ";
    std::string saved_on_all;
    // The empty entry has to stay first: it is the run without taskset, whose file the other two
    // are compared with. On its turn the saved lines are counted, so that the measure itself is
    // known to be complete.
    for (const char* processors : {"", "0", "0,1"}) {
        // The layout is put back before each run, so each save begins from the same bytes and not
        // from what the run before it wrote.
        ASSERT_TRUE(write_whole_file(data, bytes));
        std::string pin = processors[0] == '\0' ? "" : std::string("taskset -c ") + processors + " ";
        // The answers are an empty line for the data file's name, 4 to leave and y to save. The
        // doubled backslashes leave \n for printf to turn into line ends. taskset stands after the
        // pipe because it is the program that must be held to the processors, not printf.
        std::string said = shell_output(in_folder + "printf '\\n4\\ny\\n' | " + pin +
                                        shell_quoted(RAILBLOCKS_BINARY) + " 2>&1");
        if (said.rfind("taskset:", 0) == 0) {
            continue; // that processor is not this process's to run on
        }
        std::string saved = read_whole_file(data);
        if (processors[0] == '\0') {
            saved_on_all = saved;
            EXPECT_EQ(std::count(saved.begin(), saved.end(), '\n'), 7000 + 2 * 1400 + 7) << said;
            continue;
        }
        // Compared inside EXPECT_TRUE so that a difference is reported in one line; EXPECT_EQ
        // would print both files, several hundred thousand bytes each.
        EXPECT_TRUE(saved == saved_on_all) << "saved on processors " << processors;
    }
    std::filesystem::remove_all(folder);
}

TEST(Commands, ALargeJsonImportReadsTheSameOnOneTwoOrAllProcessors)
{
    // An export of 8,400 records is several megabytes of JSON, read in pieces where there are
    // processors for them: names with quotes and commas inside strings, and in a second input an
    // element that is no object, nested brackets, unknown keys and bad values in pieces far apart.
    SKIP_UNDER_LAUNCHER("taskset is a Linux tool");
    if (shell_output("command -v taskset").empty()) {
        GTEST_SKIP() << "taskset is not installed";
    }
    std::string folder = make_session_folder();
    std::string bytes = varied_layout("A,\"]", false);
    std::filesystem::path at(folder);
    write_whole_file(at / "big.dat", bytes);
    std::string in_folder = "cd " + shell_quoted(folder) + " && ";
    std::string program = shell_quoted(RAILBLOCKS_BINARY);
    std::string json = shell_output(in_folder + program + " export --format json big.dat");
    // The test is of use only for an input large enough to be parted. Were the export shorter than
    // this, the runs might all read it in one piece and agree for that reason.
    ASSERT_GT(json.size(), std::size_t{4} << 20);
    write_whole_file(at / "sound.json", json);
    // The n-th row's place, from 1.
    auto row_at = [&](int n) {
        std::size_t place = 0;
        for (int i = 0; i < n; ++i) {
            // Rows are found by the beginning of their object. A name inside a string cannot be
            // taken for one, since its quotes are escaped there.
            place = json.find("{\"name\"", place + 1);
        }
        return place;
    };
    std::string faulty = json;
    // The faults are put in from the last row to the first, because row_at measures in the sound
    // text: a change at row 8000 leaves the places of rows 6000, 2500 and 40 where they were. The
    // inserted element takes the number 8000 itself and holds a bracket within a string and others
    // nested, which a search for row ends must not stumble on.
    faulty.insert(row_at(8000), "[1, {\"a\": [2, \"]\"]}],\n");
    faulty.replace(faulty.find("\"unit\"", row_at(6000)), 6, "\"units\"");
    // The number is replaced by a string holding both a comma and a bracket, characters that would
    // end a value or the array if they stood outside quotes. Row 2500 is a block and not a part,
    // so its own speed is the 30 that is found.
    faulty.replace(faulty.find("\"through_speed\":30", row_at(2500)), 18, "\"through_speed\":\"x,]\"");
    // The + 1 steps past the opening brace, so the extra name becomes the first key of row 40 and
    // the row's own name is the second, the one reported.
    faulty.insert(row_at(40) + 1, "\"name\":\"TWICE\",");
    write_whole_file(at / "faulty.json", faulty);
    for (const char* input : {"sound.json", "faulty.json"}) {
        std::string all_said;
        std::string all_file;
        for (const char* processors : {"", "0", "0,1"}) {
            // The import writes over this file, so it is filled again for each run. It also gives
            // the refused input something to leave unchanged.
            write_whole_file(at / "into.dat", bytes);
            std::string pin = processors[0] == '\0' ? "" : std::string("taskset -c ") + processors + " ";
            std::string said =
                shell_output(in_folder + pin + program + " import --as-is " + input + " into.dat 2>&1");
            if (said.rfind("taskset:", 0) == 0) {
                continue; // that processor is not this process's to run on
            }
            std::string file = read_whole_file(at / "into.dat");
            if (processors[0] == '\0') {
                all_said = said;
                all_file = file;
                continue;
            }
            EXPECT_EQ(said, all_said) << input << " on processors " << processors;
            EXPECT_TRUE(file == all_file) << input << " on processors " << processors;
        }
        if (std::string(input) == "sound.json") {
            // The sound input has 7,000 blocks and 1,400 left parts, and the file it replaces has
            // as many. The rest of the loop is about the faulty input only.
            EXPECT_EQ(all_said.rfind("railblocks: 8400 records replaced by 8400", 0), 0U) << all_said;
            continue;
        }
        EXPECT_TRUE(all_file == bytes) << "a refused input changes nothing";
        for (const char* fault : {"faulty.json:40: name: is named twice",
                                  "faulty.json:2500: through_speed:", "faulty.json:6000: units: is no column",
                                  "faulty.json:8000: row: is not an object"}) {
            // The four faults lie far apart, so they fall to different pieces. Each must be
            // reported with its row in the whole input, which a piece reading on its own can only
            // know from the number of rows before it.
            EXPECT_NE(all_said.find(fault), std::string::npos) << fault << " in\n" << all_said;
        }
    }
    std::filesystem::remove_all(folder);
}

// A book is written with the data file's care for its bits: a new one
// takes the data file's permission bits (less the execute bits) within the
// umask, and one written over keeps its own bits and group.
TEST(Commands, ABookTakesTheDataFilesBitsAndABookWrittenOverKeepsItsOwn)
{
    SKIP_UNDER_LAUNCHER("POSIX modes");
    std::string folder = make_session_folder();
    write_whole_file(folder + "/RAILDATA.DAT", layout);
    // Each call starts a shell of its own, so a umask set in one script does not carry over to the
    // next and has to be given again.
    auto run = [&](const std::string& script) {
        return shell_output("cd " + shell_quoted(folder) + " && " + script + " 2>&1");
    };
    auto mode_of = [&](const char* name) { return run(std::string("stat -c %a ") + name); };
    run("chmod 0600 RAILDATA.DAT && umask 022 && " + std::string(RAILBLOCKS_BINARY) + " book -o book.html");
    EXPECT_EQ(mode_of("book.html"), "600\n"); // a private layout's book is private too
    // The data file's 0754 without its execute bits is 0644, and the umask 027 takes away the
    // rights of others, which leaves 0640. A book made with the umask alone would be 0640 as well,
    // so it is the 0600 case above that shows the data file's bits being taken over.
    run("chmod 0754 RAILDATA.DAT && umask 027 && " + std::string(RAILBLOCKS_BINARY) + " book -o other.html");
    EXPECT_EQ(mode_of("other.html"), "640\n"); // no execute bits, and the umask holds
    // Written over: its own bits, and its group where the user may give it one.
    std::string group = geteuid() == 0 ? "1" : std::to_string(getegid());
    // The data file is still 0754, so a book made anew under the umask 022 would get 0644. Finding
    // 0640 afterwards shows that the bits came from the book that was written over.
    run("chmod 0640 book.html && chgrp " + group + " book.html && umask 022 && " + RAILBLOCKS_BINARY +
        " book -o book.html");
    EXPECT_EQ(mode_of("book.html"), "640\n");
    EXPECT_EQ(run("stat -c %g book.html"), group + "\n");
    std::filesystem::remove_all(folder);
}
