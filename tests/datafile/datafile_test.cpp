/*
 * Exercises the path a track data file takes: lines are scanned into records, records are linked
 * into a list, the list is formatted back to text, and the text is saved over the file on disk.
 * Many checks compare two ways to one result: the quick scan with the general one, the formatter
 * with printf, a load in stretches with a load line by line, or a saved file with what a second
 * load and save make of it. The fixture tests work on real files in a temporary folder and follow
 * one order: open, load, save, close. One `data_file` carries the stream, its state and the load's
 * report through these steps, so a save can depend on what the load learned.
 */
#include "datafile/datafile.h"
#include "datafile/line_format.h"
#include "datafile/loading.h"
#include "datafile/usual_line.h"
#include "dialogue/file_messages.h"
#include "dialogue/file_question.h"
#include "platform/paths.h"

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace std::string_literals;

#include "support/console.h"
#include "support/folder.h"
#include "support/lists.h"
#include "support/memory_file.h"
#include "support/processors.h"
#include "text/content_hash.h"

// The 27 integers of a record in column order.
static std::vector<int> integers_of(const block& r)
{
    // The first 7 values belong to the record itself. The loop below adds 4 for each of the 5 side
    // tracks, which makes 7 + 5 * 4 = 27. Tests compare these lists position by position, so the
    // order here must stay the order of the columns in a line.
    std::vector<int> values = {r.through_signal, r.through_speed, r.through_direction, r.left_part,
                               r.right_part,     r.top_part,      r.bottom_part};
    // The order of the tracks matters as much as the order within one: `left_to_top` starts at
    // index 7 + 4 = 11 here, which is field 14 of a line, because name, length and unit come
    // before the integers.
    for (const side_track* s :
         {&r.cross, &r.left_to_top, &r.right_to_top, &r.left_to_bottom, &r.right_to_bottom}) {
        values.insert(values.end(), {s->exists, s->signal, s->speed, s->direction});
    }
    return values;
}

// Expected integers with the tail left out: `ints({0, 25})` stands for a record whose second
// integer is 25 and whose other 26 are 0. The head may hold at most 27 values, since `resize`
// would silently cut a longer one.
static std::vector<int> ints(std::initializer_list<int> head)
{
    // Braces here would mean the same list of values, but a size in parentheses would not: the
    // values come from `head`, and the padding to 27 is left to `resize`.
    std::vector<int> values(head);
    values.resize(27, 0);
    return values;
}

// `count` integer columns of 0, each with its separator.
static std::string zeros(int count)
{
    // Each column brings the blank before it and none after, so the text can follow a unit or
    // another integer directly and a line end or more text can follow it. Two bytes a column make
    // `zeros(27)` 54 bytes long, a number the line-length cases below count with.
    std::string text;
    for (int i = 0; i < count; ++i) {
        text += " 0";
    }
    return text;
}

// With name, length, unit and one integer written out, 26 more make the full 30 fields; with no
// integer written out it takes 27. One zero too many or too few turns a sound line into one with
// text after it or with fields missing.
static const std::string zeros26 = zeros(26);
static const std::string zeros27 = zeros(27);

TEST(ScanLine, ReadsTheThirtyColumnsInOrder)
{
    block r{};
    // The integers fall into groups: `1 40 0` for the through track, `1 0 0 1` for the parts, then
    // four for each side track. `1 0 25 2` is therefore `cross` with exists 1, signal 0, speed 25
    // and direction 2, and the next four, `1 1 30 0`, are `left_to_top`.
    const char* line = "MAIN 1234.5 FEET 1 40 0 1 0 0 1 1 0 25 2 1 1 30 0 0 0 0 0 1 0 5 3 0 0 0 0\n";
    EXPECT_EQ(scan_line(line, &r), 30);
    EXPECT_STREQ(r.name, "MAIN");
    // 1234.5 has an exact value in single precision, so comparing with plain equality is sound
    // here.
    EXPECT_EQ(r.length, 1234.5F);
    EXPECT_STREQ(r.unit, "FEET");
    EXPECT_EQ(integers_of(r), (std::vector<int>{1, 40, 0, 1, 0, 0, 1, 1, 0, 25, 2, 1, 1, 30,
                                                0, 0,  0, 0, 0, 1, 0, 5, 3, 0,  0, 0, 0}));
}

TEST(ScanLine, FollowsTheScanFormatsRules)
{
    // The expected field count is 3 plus the integers read, and scanning stops at the first field
    // that cannot be read. Integers keep their low 16 bits as a signed number: 65537 gives 1,
    // 0x12345 gives 0x2345, and 99999 - 2 * 65536 gives -31073. A leading 0 means octal, so `08`
    // is read as 0 and the 8 that is left becomes the next field, which makes five fields.
    struct {
        const char* name;
        const char* line;
        int fields;
        const char* block_name;
        float length;
        const char* unit;
        std::vector<int> integers;
    } cases[] = {
        {"tabs and runs of blanks", "  A\t\t 100.5   \tMETER\t0  25\t3\n", 6, "A", 100.5F, "METER",
         ints({0, 25, 3})},
        {"octal and hexadecimal", "A 1 FEET 010 0x1A 0X1f 017 -010 +0x10 0xaf 0\n", 11, "A", 1, "FEET",
         ints({8, 26, 31, 15, -8, 16, 175, 0})},
        {"octal stops at 8", "A 1 FEET 08\n", 5, "A", 1, "FEET", ints({0, 8})},
        {"0x without hex digits is 0", "A 1 FEET 0xg\n", 4, "A", 1, "FEET", ints({0})},
        {"low 16 bits", "A 1 FEET 65537 -1 32768 0x12345 99999\n", 8, "A", 1, "FEET",
         ints({1, -1, -32768, 0x2345, -31073})},
        {"short line", "YARD 250.25 METER 0 25\n", 5, "YARD", 250.25F, "METER", ints({0, 25})},
        {"name only", "YARD\n", 1, "YARD", 0, "", ints({})},
        {"empty line", "\n", 0, "", 0, "", ints({})},
        {"blank line", " \t \n", 0, "", 0, "", ints({})},
        {"a word where a number belongs", "A 1 FEET 5 x 7\n", 4, "A", 1, "FEET", ints({5})},
        {"a length that is no number", "A FEET 5\n", 1, "A", 0, "", ints({})},
        {"a length beyond single precision", "A 1e39 FEET 5\n", 1, "A", 0, "", ints({})},
        {"a number runs into the next field", "A 1.5FEET 3\n", 30 - 27 + 1, "A", 1.5F, "FEET", ints({3})},
        {"overlong name and unit are cut", "ABCDEFGHIJKLMNOP 100 KILOMETERS 7\n", 4, "ABCDEFGHIJK", 100,
         "KILOMET", ints({7})},
        {"signs", "A -1.25 FEET -3 +4\n", 5, "A", -1.25F, "FEET", ints({-3, 4})},
    };
    for (const auto& c : cases) {
        // A fresh zeroed record for each case lets the table expect 0 and empty texts for the
        // fields a short line does not reach.
        block r{};
        EXPECT_EQ(scan_line(c.line, &r), c.fields) << c.name;
        EXPECT_STREQ(r.name, c.block_name) << c.name;
        EXPECT_EQ(r.length, c.length) << c.name;
        EXPECT_STREQ(r.unit, c.unit) << c.name;
        EXPECT_EQ(integers_of(r), c.integers) << c.name;
    }
}

// The scan writes just the fields it reads. Whoever scans into a record must therefore clear it
// first if a short line is to leave zeros and not the values of an earlier line; the load does so,
// as `FieldsALineDoesNotReachAreZero` checks.
TEST(ScanLine, LeavesFieldsItDoesNotReachAsTheyWere)
{
    block r{};
    r.through_speed = 42;
    std::strcpy(r.unit, "KEEP");
    EXPECT_EQ(scan_line("A 1\n", &r), 2);
    EXPECT_STREQ(r.unit, "KEEP");
    EXPECT_EQ(r.through_speed, 42);
}

TEST(ScanLine, DropsCarriageReturnsWhereverTheyStand)
{
    block r{};
    // A carriage return does not even end a word: `1\r\r50` is read as 150, not as 1 followed by
    // 50, and the three words stay three fields.
    EXPECT_EQ(scan_line("MA\rIN 1\r\r50 FE\rET\r\n", &r), 3);
    EXPECT_STREQ(r.name, "MAIN");
    EXPECT_EQ(r.length, 150.0F);
    EXPECT_STREQ(r.unit, "FEET");
}

// Problems are told by field number: 0 is the name, 1 the length, 2 the unit and 3 to 29 the
// integers. 30, which is `FIELD_COUNT`, stands for the line as a whole and is used for text after
// the last field and for a NUL byte.
TEST(ScanLine, ReportsWhatKeptALineFromBeingReadAsItStands)
{
    const std::string full = "A 100 FEET" + zeros27;
    // Every field wrong, two of them twice, text after them and a NUL byte: more problems than a
    // report has room for, of which the first are kept.
    const std::string too_long = " 1" + std::string(200, '0');
    // The length 14 is given because the text holds a NUL byte, at which a plain conversion from
    // the literal would stop: 12 letters, the NUL and a blank. The two long numbers begin with a
    // 1, so each is both too long and too large; the 200 zeros in the table below are too long but
    // still worth 0, so that case reports no wrapping.
    std::string everything_wrong =
        std::string("ABCDEFGHIJKL\0 ", 14) + "100 KILOMETERS" + too_long + too_long;
    // The expected list comes to 32 problems: 6 here, one for each of the 25 fields from 5 to 29,
    // and the text after the last field. The order is that of the line, so the problem left out is
    // the one found last.
    std::vector<std::pair<int, line_problem_kind>> most_told = {{0, PROBLEM_CUT},     {2, PROBLEM_CUT},
                                                                {3, PROBLEM_WRAPPED}, {3, PROBLEM_TOO_LONG},
                                                                {4, PROBLEM_WRAPPED}, {4, PROBLEM_TOO_LONG}};
    for (int field = 5; field < FIELD_COUNT; ++field) {
        // 70000 does not fit 16 bits and is short enough to be read whole, so each of these fields
        // adds exactly one problem.
        everything_wrong += " 70000";
        most_told.emplace_back(field, PROBLEM_WRAPPED);
    }
    everything_wrong += " after";
    most_told.emplace_back(FIELD_COUNT, PROBLEM_TEXT_AFTER); // and no room for the NUL byte
    // A bad line need not be a short one: cut, wrapped and overlong fields are reported while the
    // scan goes on to all 30. A word where a number belongs stops it, and the report then names
    // the field it stopped at. The second NUL case splits its literal because `\0` followed by
    // `100` would be taken as a longer octal escape; it also shows that a NUL byte separates words
    // as a blank does.
    struct {
        const char* name;
        std::string line;
        int fields;
        std::vector<std::pair<int, line_problem_kind>> problems;
    } cases[] = {
        {"a sound line", full, 30, {}},
        {"white space at the end", full + " \t \r", 30, {}},
        {"a blank line", " \t", 0, {}},
        {"name only", "YARD", 1, {{1, PROBLEM_MISSING}}},
        {"a word where a number belongs", "A 1 FEET 5 x 7", 4, {{4, PROBLEM_NOT_A_NUMBER}}},
        {"a length beyond single precision", "A 1e39 FEET", 1, {{1, PROBLEM_NOT_FINITE}}},
        {"a name cut to its field", "ABCDEFGHIJKL 100 FEET" + zeros27, 30, {{0, PROBLEM_CUT}}},
        {"a unit cut to its field", "A 100 KILOMETERS" + zeros27, 30, {{2, PROBLEM_CUT}}},
        {"integers that do not fit",
         "A 100 FEET 32768 -32769 0x10000 65537" + zeros(23),
         30,
         {{3, PROBLEM_WRAPPED}, {4, PROBLEM_WRAPPED}, {5, PROBLEM_WRAPPED}, {6, PROBLEM_WRAPPED}}},
        {"the 16-bit limits fit", "A 100 FEET 32767 -32768 0x7fff -0x8000" + zeros(23), 30, {}},
        {"text after the last field", full + " 0", 30, {{30, PROBLEM_TEXT_AFTER}}},
        {"text after, glued on", full + "x", 30, {{30, PROBLEM_TEXT_AFTER}}},
        {"text glued to a number of one digit", full + ";", 30, {{30, PROBLEM_TEXT_AFTER}}},
        {"a word glued to a number of one digit", "A 1 FEET 5;7", 4, {{4, PROBLEM_NOT_A_NUMBER}}},
        {"a word glued to a number of two digits", "A 1 FEET 15;7", 4, {{4, PROBLEM_NOT_A_NUMBER}}},
        {"a NUL byte", std::string("A 100\0 FEET", 11) + zeros27, 30, {{30, PROBLEM_NUL_BYTE}}},
        {"a NUL byte between words",
         std::string("A\0"
                     "100 FEET",
                     10) +
             zeros27,
         30,
         {{30, PROBLEM_NUL_BYTE}}},
        {"a number longer than words are read",
         "A 100 FEET " + std::string(200, '0') + zeros(26),
         30,
         {{3, PROBLEM_TOO_LONG}}},
        {"more problems than a report holds: the first ones", everything_wrong, 30, most_told},
    };
    for (const auto& c : cases) {
        block r{};
        line_words words;
        line_words_start(&words);
        // The words are added with an explicit size, so a NUL byte inside the line reaches the
        // scan. `scan_line` is given a C string with no size, which could not carry one.
        line_words_add(&words, c.line.data(), c.line.size());
        line_report report{};
        EXPECT_EQ(scan_words(&words, &r, &report), c.fields) << c.name;
        std::vector<std::pair<int, line_problem_kind>> problems;
        for (int i = 0; i < report.count; ++i) {
            problems.emplace_back(report.problems[i].field, report.problems[i].kind);
        }
        EXPECT_EQ(problems, c.problems) << c.name;
        // A line is faithful exactly when nothing was reported. A blank line with 0 fields
        // therefore counts as faithful, while a line that holds just a name does not.
        EXPECT_EQ(line_is_faithful(&report), c.problems.empty()) << c.name;
    }
}

TEST(ScanLine, ReadsALineOfAnyLengthInTheSameMemory)
{
    // Fields aligned with long runs of blanks, then a long tail after them.
    std::string line = "WIDE" + std::string(5000, ' ') + "150.5" + std::string(3000, '\t') + "METER";
    for (int i = 0; i < 27; ++i) {
        // The integers count up from 0 to 26, so the last field, `right_to_bottom.direction`, must
        // come out as 26. A field lost or read twice among the blanks would change it.
        line += std::string(1000, ' ') + std::to_string(i);
    }
    // The tail is glued to the last number, giving `26xxx...`. The number must still be read as
    // 26, and the 100,000 bytes behind it must come out as one problem, text after the last field,
    // and not as a number that is too long.
    line += std::string(100000, 'x');
    block r{};
    line_report report{};
    EXPECT_EQ(scan_line(line.c_str(), &r, &report), 30);
    EXPECT_STREQ(r.name, "WIDE");
    EXPECT_EQ(r.length, 150.5F);
    EXPECT_EQ(r.right_to_bottom.direction, 26);
    // This check has to end the test on failure, because the next line reads the first entry of
    // the report.
    ASSERT_EQ(report.count, 1);
    EXPECT_EQ(report.problems[0].kind, PROBLEM_TEXT_AFTER);
}

// The line in a window of zeros, as `scan_usual_line` wants it.
static std::size_t scan_usual(const std::string& line, block* record)
{
    // The quick scan gets a pointer and no length. The zeros behind the line keep
    // `USUAL_LINE_WINDOW` bytes readable past its end, and they hold no line feed, so a line
    // without its end cannot borrow one from what follows.
    std::vector<char> window(line.size() + USUAL_LINE_WINDOW, '\0');
    std::memcpy(window.data(), line.data(), line.size());
    return scan_usual_line(window.data(), record);
}

// True when both records hold the same fields (the links aside).
static bool same_fields(const block& a, const block& b)
{
    // The lengths are compared by their bytes, which is stricter than `==`: 0.0 and -0.0 count as
    // different, and a value would have to match to its last bit. The texts are compared up to
    // their end, so leftover bytes behind a terminator do not matter.
    return std::strcmp(a.name, b.name) == 0 && std::memcmp(&a.length, &b.length, sizeof a.length) == 0 &&
           std::strcmp(a.unit, b.unit) == 0 && integers_of(a) == integers_of(b);
}

// The agreement runs one way. A line the quick scan takes must read the same in the general scan
// and without a problem; a line it refuses may still be sound and is simply left to the general
// scan, as with a tab, a sign or a three-digit integer.
TEST(ScanUsualLine, TakesOnlyLinesTheGeneralScanReadsWithoutAProblem)
{
    const std::string tail = zeros26 + "\r\n";
    // Most cases come in pairs on either side of a limit: 11 or 12 bytes of name, 7 or 8 of unit,
    // 7 or 8 digits of length, 26, 27 or 28 integers. The limit on the line is 127 bytes before
    // its end: 1 for the name, 64 blanks, 10 for `150 FEET 9` and 52 for the 26 zeros make 127,
    // and one blank more is refused.
    struct {
        const char* name;
        std::string line;
        bool usual;
    } cases[] = {
        {"a saved line", "MAIN  1234.50 FEET 1 40 0 1 0 0 1 1 0 25 2 1 1 30 0 0 0 0 0 1 0 5 3 0 0 0 0\r\n",
         true},
        {"line feed alone", "A 1 FEET 7" + zeros26 + "\n", true},
        {"eleven-byte name, seven-byte unit", "ABCDEFGHIJK 150 KILOMET 9" + tail, true},
        {"twelve-byte name", "ABCDEFGHIJKL 150 FEET 9" + tail, false},
        {"eight-byte unit", "A 150 KILOMETE 9" + tail, false},
        {"bytes from 128 up in the name", "\xc3\x84RA\x7f 150 FEET 9" + tail, true},
        {"a control character in the name", "A\x01 150 FEET 9" + tail, false},
        {"seven digits", "A 12345.67 FEET 9" + tail, true},
        {"eight digits", "A 123456.78 FEET 9" + tail, false},
        {"no decimals, a bare point, only decimals", "A 150. FEET 9" + tail, true},
        {"a point first", "A .5 FEET 9" + tail, true},
        {"two points", "A 1.5.0 FEET 9" + tail, false},
        {"a sign", "A -150 FEET 9" + tail, false},
        {"an exponent", "A 1e3 FEET 9" + tail, false},
        {"runs of blanks", "A" + std::string(16, ' ') + "150  FEET   9  0" + zeros(25) + "\r\n", true},
        {"127 bytes before the line end", "A" + std::string(64, ' ') + "150 FEET 9" + tail, true},
        {"128 bytes before the line end", "A" + std::string(65, ' ') + "150 FEET 9" + tail, false},
        {"a tab", "A\t150 FEET 9" + tail, false},
        {"a leading blank", " A 150 FEET 9" + tail, false},
        {"two digits, and a single zero", "A 150 FEET 60 0" + zeros(25) + "\r\n", true},
        {"a leading zero (octal)", "A 150 FEET 07" + tail, false},
        {"the characters beside the digits", "A 150 FEET 3:" + tail, false},
        {"and before them", "A 150 FEET 3/" + tail, false},
        {"in the length too", "A 15:0 FEET 9" + tail, false},
        {"three digits", "A 150 FEET 100" + tail, false},
        {"26 integers", "A 150 FEET 9" + zeros(25) + "\r\n", false},
        {"28 integers", "A 150 FEET 9" + zeros27 + "\r\n", false},
        {"a blank at the end", "A 150 FEET 9" + zeros26 + " \r\n", false},
        {"two carriage returns", "A 150 FEET 9" + zeros26 + "\r\r\n", false},
        {"a carriage return alone", "A 150 FEET 9" + zeros26 + "\rB 1 FEET\n", false},
        {"no line end", "A 150 FEET 9" + zeros26, false},
        {"a NUL byte", "A 150 FEET 9" + zeros(25) + " \0\r\n"s, false},
        {"Ctrl-Z", "A 150 FEET 9" + zeros26 + "\x1a\r\n", false},
        {"a blank line", "   \r\n", false},
    };
    for (const auto& c : cases) {
        block usual{};
        std::size_t taken = scan_usual(c.line, &usual);
        // The result is the number of bytes taken, with 0 meaning that the line is not of the
        // usual shape. That is an answer and not an error, so such a case ends here with nothing
        // to compare.
        EXPECT_EQ(taken != 0, c.usual) << c.name;
        if (taken == 0) {
            continue;
        }
        // The count includes the line end, one byte or two, so a caller can step straight to the
        // next line by adding it.
        EXPECT_EQ(taken, c.line.size()) << c.name;
        block general{};
        line_report report{};
        EXPECT_EQ(scan_line(c.line.substr(0, c.line.find_first_of("\r\n")).c_str(), &general, &report), 30)
            << c.name;
        EXPECT_TRUE(line_is_faithful(&report)) << c.name;
        EXPECT_TRUE(same_fields(usual, general)) << c.name;
    }
}

// The load makes room for a stretch's usual lines by the shortest of them,
// without counting its lines: no usual line is shorter.
TEST(ScanUsualLine, TheShortestUsualLineIsTheOneTheRoomIsMadeBy)
{
    // One character for each field and one blank between them: 7 bytes for `A 1 F 9`, 52 for the
    // 26 zeros and 1 for the line feed make 60. If the quick scan ever took a shorter line, room
    // counted by this constant would be too small for a stretch full of such lines.
    std::string shortest = "A 1 F 9" + zeros26 + "\n";
    block record{};
    EXPECT_EQ(scan_usual(shortest, &record), USUAL_LINE_SHORTEST);
    // Taking out the unit's single letter leaves two blanks side by side and 29 words, so the line
    // is refused for the missing word and not for its blanks.
    EXPECT_EQ(scan_usual(shortest.substr(0, 4) + shortest.substr(5), &record), 0U); // a word less
    // The count is rounded up: 3 * 60 - 1 = 179 bytes hold two whole lines of the shortest kind,
    // yet room is made for three.
    EXPECT_EQ(usual_lines_within(3 * USUAL_LINE_SHORTEST - 1), 3U);
}

TEST(ScanUsualLine, ReadsRandomSavedLinesAsTheGeneralScanDoes)
{
    // The fixed seed makes a failure repeat from run to run. The distributions may still draw
    // other values with another standard library, so the lines are not the same everywhere, and
    // the count at the end has to leave room for that.
    std::mt19937 random(20261222);
    auto pick = [&random](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    int taken_lines = 0;
    for (int i = 0; i < 20000; ++i) {
        block r{};
        // The bytes start at 33, above the blank and the control characters, so the name stays one
        // word. At most 11 are written into a zeroed field, which leaves its terminator in place.
        for (int k = 0, n = pick(1, 11); k < n; ++k) {
            r.name[k] = static_cast<char>(pick(33, 255));
        }
        // The divisor runs from 1 to 10,000,000, so lengths reach from tiny fractions to 9999999.
        // The largest have more than the seven digits the quick scan takes once two decimals are
        // written, and so test its refusal.
        r.length = static_cast<float>(pick(0, 9999999)) / std::pow(10.0F, static_cast<float>(pick(0, 7)));
        std::strcpy(r.unit, pick(0, 1) != 0 ? "FEET" : "METER");
        for (int field = 3; field < FIELD_COUNT; ++field) {
            // About half the values are one digit; the others may be negative or have three
            // digits, which the quick scan refuses. A single value falls within 0 to 99 about 87
            // times in 100, so all 27 do in roughly 2 lines of 100. That is why 20000 lines are
            // drawn and just 100 taken ones asked for.
            set_record_integer(&r, field,
                               static_cast<std::int16_t>(pick(0, 1) != 0 ? pick(0, 9) : pick(-5, 130)));
        }
        char text[RECORD_TEXT_MAX + 1];
        std::size_t length = format_record(&r, text);
        // The last byte of the formatted text is its line end. It is dropped here so that the
        // general scan gets the bare line and the quick scan gets one of the two line ends by
        // chance.
        std::string line(text, length - 1);
        block general{};
        line_report report{};
        ASSERT_EQ(scan_line(line.c_str(), &general, &report), 30) << line;
        block usual{};
        std::size_t taken = scan_usual(line + (pick(0, 1) != 0 ? "\r\n" : "\n"), &usual);
        if (taken != 0) {
            ++taken_lines;
            ASSERT_TRUE(line_is_faithful(&report)) << line;
            ASSERT_TRUE(same_fields(usual, general)) << line;
        }
    }
    // Without this count the test would also pass if the quick scan refused everything, since the
    // comparisons above run just for lines it took.
    EXPECT_GT(taken_lines, 100); // the usual shape does come up
}

TEST(LoadBlocks, MakesOneLinkedRecordPerLine)
{
    test_pool pool;
    // A line counts as lost when it could not be read as it stands, even if it still made a
    // record: `A 1 FEET` lacks its integers, so it gives a record and is counted. Blank lines are
    // neither records nor losses. The NUL byte alone on a line is the opposite of both: no record,
    // but counted, hence 3 lost for two names. Lines are numbered from 1.
    struct {
        const char* name;
        std::string bytes;
        std::vector<std::string> names;
        long lost;
        long first_lost;
    } cases[] = {
        {"empty file", "", {}, 0, 0},
        {"CR LF", "A 1 FEET\r\nB 2 FEET\r\n", {"A", "B"}, 2, 1},
        {"last line without a line feed", "A 1\nB 2", {"A", "B"}, 2, 1},
        {"Ctrl-Z at the end", "A 1\r\nB 2\r\n\x1a", {"A", "B"}, 2, 1},
        {"Ctrl-Z in the middle",
         "A 1\r\n\x1a"
         "B 2\r\n",
         {"A"},
         1,
         1},
        {"a blank line holds no record", "A\n\n \t\r\nB\n", {"A", "B"}, 2, 1},
        {"127 characters: one record", "C" + std::string(126, ' ') + "\n", {"C"}, 1, 1},
        {"200 characters: one record",
         "D" + std::string(130, ' ') + "E" + std::string(68, ' ') + "\n",
         {"D"},
         1,
         1},
        {"a NUL byte alone on a line", "A\n\0\nB\n"s, {"A", "B"}, 3, 1},
    };
    for (const auto& c : cases) {
        load_report report{};
        block* first = load_bytes(&pool, c.bytes, &report);
        EXPECT_EQ(list_names(first), c.names) << c.name;
        // `complete` tells whether the stream was read to its end, not whether its lines were
        // sound, so it stays 1 in cases that lose lines.
        EXPECT_EQ(report.complete, 1) << c.name;
        EXPECT_EQ(report.lines_lost, c.lost) << c.name;
        EXPECT_EQ(report.first_lost, c.first_lost) << c.name;
    }
}

// What the observer of a load was told, line by line.
struct told_line {
    // Blank lines are told as well as records, so this number runs over the lines of the file and
    // not over the list.
    long line;
    int fields;
    // How many problems the line's report held. The kinds are not kept, so two loads that differ
    // in a kind alone would compare equal here.
    int problems;
    bool blank;
    // Empty when the line made no record. It is a copy of the text, so it stays valid whatever
    // happens to the record afterwards.
    std::string name;
    // Compares all five members, which lets two whole lists of told lines be compared with `==`,
    // order included.
    bool operator==(const told_line&) const = default;
};

static void note_told(void* context, long line, const line_report* report, const block* record)
{
    // `context` must be the vector the test handed to the load, passed through untyped. The record
    // is null for a line that made none, and then there is no name to read.
    static_cast<std::vector<told_line>*>(context)->push_back(
        {line, report->fields, report->count, report->blank, record != nullptr ? record->name : ""});
}

// A file of `lines` usual lines, some of them replaced by lines of other
// kinds: `odd` of every 1000 on average, from `seed`.
static std::string large_file_with_odd_lines(int lines, int odd, unsigned seed)
{
    // The generator is used directly and cut with `%`, so one seed gives the same file with any
    // standard library. A failing case can be made again from its seed, line count and `odd`.
    std::mt19937 random(seed);
    // Not all of these leave the quick path: the line ended by a line feed alone is still of the
    // usual shape. The others are blank, short, long, or hold a tab, an octal or hexadecimal
    // number, a NUL byte or a name that is cut, so they test the change from one path to the other
    // and back.
    const std::string odd_lines[] = {"\r\n",
                                     "   \r\n",
                                     "ODD 1 FEET\r\n",
                                     "TAB\t150.00 FEET 1 30" + zeros(25) + "\r\n",
                                     "ZERO 150.00 FEET 07" + zeros26 + "\r\n",
                                     "LF  150.00 FEET 1 30" + zeros(25) + "\n",
                                     "NUL 150.00 FEET 1\0 30"s + zeros(25) + "\r\n",
                                     "LONG 150.00 FEET" + std::string(300, ' ') + "1" + zeros26 + "\r\n",
                                     "CUT_THIS_NAME_SHORT 150.00 FEET 1 30" + zeros(25) + "\r\n",
                                     "HEX 150.00 FEET 0x1 30" + zeros(25) + "\r\n"};
    std::string file;
    for (int i = 0; i < lines; ++i) {
        // With `odd` at 60, a draw of 0 to 59 out of 1000 picks an odd line, about 6 in 100; with
        // 0 no draw can. The line number `i` moves on either way, so names skip a number where an
        // odd line stands.
        if (static_cast<int>(random() % 1000U) < odd) {
            file += odd_lines[random() % std::size(odd_lines)];
            continue;
        }
        char line[RECORD_TEXT_MAX + 1];
        block r{};
        std::snprintf(r.name, sizeof r.name, "B%d", i);
        // Lengths stay below 10000.00 and the integers below are at most 60, so each of these
        // lines keeps within the digits the quick scan takes. The name holds the line's number, so
        // a line lost, doubled or out of place shows in the list.
        r.length = static_cast<float>(random() % 1000000U) / 100.0F;
        std::strcpy(r.unit, random() % 2U != 0 ? "FEET" : "METER");
        for (int field = 3; field < FIELD_COUNT; ++field) {
            set_record_integer(&r, field, static_cast<std::int16_t>(random() % 61U));
        }
        std::size_t length = format_record(&r, line);
        file.append(line, length - 1);
        file += "\r\n";
    }
    return file;
}

TEST(LoadBlocks, ALargeFileReadsAsTheGeneralPathReadsIt)
{
    struct {
        const char* name;
        int lines;
        int odd;
        std::string tail;
        std::string head = "";
    } cases[] = {
        {"usual lines only", 60000, 0, ""},
        {"an odd line now and then", 60000, 2, ""},
        {"many odd lines", 40000, 60, ""},
        {"an end mark with text after it", 50000, 1,
         "\x1a"
         "after the mark\r\n"},
        {"a last line without its line feed", 50000, 1, "LAST 150.00 FEET 1"},
        {"a first line of another shape", 60000, 0, "", "FIRST\t150.00\tFEET 1 30 0\r\n"},
        {"a long last line without its line feed", 60000, 0, "", ""},
    };
    // The case is picked by its position, so a case added before the last one must move this index
    // too. The tail is longer than the 127 bytes of a usual line and has no line feed, so the load
    // has to finish a line that is both long and cut off by the end of the file.
    cases[6].tail = "LONGLAST 150.00 FEET" + std::string(120, ' ') + " 1 30 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0";
    // Counted from the first load on: a sanitizer may start a thread of its own with a program's first.
    std::size_t threads = 0;
    for (const auto& c : cases) {
        std::string bytes = c.head + large_file_with_odd_lines(c.lines, c.odd, 1991) + c.tail;
        test_pool pool;
        load_report fast{};
        load_report slow{};
        std::vector<told_line> fast_told;
        std::vector<told_line> slow_told;
        block* quick = nullptr;
        block* general = nullptr;
        // The same bytes are loaded twice, first with the quick path allowed and then by the
        // general path alone. Each load needs its own stream, because the first has read its own
        // to the end. The general result is the measure for the quick one.
        for (bool in_place : {true, false}) {
            std::FILE* stream = open_bytes(bytes);
            ASSERT_NE(stream, nullptr);
            // A reference to the pointer chosen for this pass, so the single call below fills
            // `quick` the first time and `general` the second.
            block*& list = in_place ? quick : general;
            list = load_blocks_observed(stream, &pool, in_place ? &fast : &slow, note_told,
                                        in_place ? &fast_told : &slow_told, in_place);
            std::fclose(stream);
        }
        EXPECT_EQ(save_bytes(quick), save_bytes(general)) << c.name;
        EXPECT_EQ(fast.complete, 1) << c.name;
        EXPECT_EQ(fast.lines, slow.lines) << c.name;
        EXPECT_EQ(fast.lines_lost, slow.lines_lost) << c.name;
        EXPECT_EQ(fast.first_lost, slow.first_lost) << c.name;
        EXPECT_EQ(fast.after_mark, slow.after_mark) << c.name;
        EXPECT_EQ(fast.mark_line, slow.mark_line) << c.name;
        // The observer must be told the lines in the same order on both paths, blank lines
        // included, even where the quick path reads parts of the file side by side.
        EXPECT_TRUE(fast_told == slow_told) << c.name;
        EXPECT_EQ(list_names(quick).size(), list_names(general).size()) << c.name;
        // No helper outlives the load that started it.
        threads = threads == 0 ? running_thread_count() : threads;
        EXPECT_EQ(running_thread_count(), threads) << c.name;
    }
}

#if !defined(_WIN32) // there a stream open for writing reads as an empty file, no error
TEST(LoadBlocks, AReadErrorMarksTheLoadIncomplete)
{
    test_pool pool;
    // The device opens, but for writing alone, so the first read fails with an error. That is a
    // different thing from an empty file, which reads as an end with no error.
    std::FILE* write_only = std::fopen("/dev/null", "w");
    ASSERT_NE(write_only, nullptr);
    load_report report{};
    // A failed read and an empty file both give an empty list. Callers can tell them apart by the
    // report alone: `complete` is 0 here, and `read_error` keeps the system's error number.
    EXPECT_EQ(load_blocks(write_only, &pool, &report), nullptr);
    EXPECT_EQ(report.complete, 0);
    EXPECT_NE(report.read_error, 0);
    std::fclose(write_only);
}
#endif

// The counterpart of `LeavesFieldsItDoesNotReachAsTheyWere`: the scan would leave old values
// standing, so the load has to hand it a cleared record.
TEST(LoadBlocks, FieldsALineDoesNotReachAreZero)
{
    test_pool pool;
    block* first = load_bytes(&pool, "SHORT 150\n");
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first->unit, "");
    EXPECT_EQ(integers_of(*first), ints({}));
}

TEST(WriteBlocks, WritesTheSpecifiedLineFormat)
{
    test_pool pool;
    block* first = make_list(&pool, {"MAIN", "MAIN"});
    first->length = 1234.5F;
    std::strcpy(first->unit, "FEET");
    first->through_signal = 1;
    first->through_speed = 40;
    first->left_part = 1;
    block* part = first->next;
    part->length = 500;
    std::strcpy(part->unit, "METER");
    part->through_speed = 25;
    part->through_direction = 3;
    part->right_part = 1;
    // The length is set eight wide with two decimals after the separating blank: 1234.50 takes
    // seven characters and gets one blank more, 500.00 takes six and gets two. Names and units are
    // not padded, so the columns after them move with their width.
    EXPECT_EQ(save_bytes(first),
              "MAIN  1234.50 FEET 1 40 0 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\r\n"
              "MAIN   500.00 METER 0 25 3 0 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\r\n");
    EXPECT_EQ(save_bytes(nullptr), "");
}

TEST(WriteBlocks, RoundsTheLengthAsFormattedOutputDoes)
{
    test_pool pool;
    // An exact tie goes to the even digit: 100.125 gives 100.12 and 100.375 gives 100.38. Most
    // decimal fractions have no exact float, and then the stored value decides: 0.005F lies a
    // little below the tie and gives 0.00, 99.995F a little above and gives 100.00. For the same
    // reason 123456789 is written as 123456792, the nearest float. The sign of -0.0 is kept.
    struct {
        float length;
        const char* text;
    } cases[] = {
        {123.456F, "  123.46"},
        {10000.0F, "10000.00"},
        {100.125F, "  100.12"},
        {100.375F, "  100.38"},
        {0.0F, "    0.00"},
        {0.125F, "    0.12"},
        {0.375F, "    0.38"},
        {-0.0F, "   -0.00"},
        {0.005F, "    0.00"},
        {99.995F, "  100.00"}, // the floats lie just below and above
        {-12.5F, "  -12.50"},
        {123456789.0F, "123456792.00"},
        {1e20F, "100000002004087734272.00"},
    };
    for (const auto& c : cases) {
        block* first = make_block(&pool, "X");
        first->length = c.length;
        std::strcpy(first->unit, "FEET");
        EXPECT_EQ(save_bytes(first), std::string("X ") + c.text + " FEET" + zeros27 + "\r\n") << c.length;
    }
}

TEST(WriteBlocks, FormatsEveryLengthExactlyAsPrintfWould)
{
    std::mt19937 random(2024);
    std::uniform_real_distribution<float> lengths(0.0F, 20000.0F);
    std::uniform_real_distribution<float> exponents(-3.0F, 16.0F);
    const float edges[] = {0.0F, -0.0F,        0.005F,   0.015F, 0.125F,  9.995F, 99.995F,    99999.99F,
                           1e7F, 123456789.0F, 9.99e14F, 1e15F,  3.4e38F, -1.5F,  -12345.678F};
    for (int i = 0; i < 150000; ++i) {
        // Three ranges of 50,000 lengths, the last of which gives up its final 15 places to the
        // edge values: 149985 + 15 = 150000. A value added to `edges` has to move both bounds. The
        // multiples of 1/128 are there for the ties: one in 32 of them, such as 16/128 = 0.125,
        // lies exactly between two hundredths.
        float length = i < 50000    ? lengths(random)
                       : i < 100000 ? static_cast<float>(random() % 2000000U) / 128.0F
                       : i < 149985 ? std::pow(10.0F, exponents(random))
                                    : edges[i - 149985];
        block record{};
        std::strcpy(record.name, "X");
        std::strcpy(record.unit, "U");
        record.length = length;
        // The largest length here, 3.4e38, has 39 digits before the point. With the point, the
        // decimals, the name and the unit that makes 46 characters, so 64 hold any value of the
        // test.
        char expected[64];
        std::snprintf(expected, sizeof expected, "X %8.2f U", static_cast<double>(length));
        char line[RECORD_TEXT_MAX];
        std::size_t size = format_record(&record, line);
        // The formatted text is taken by its size, not by a terminator. The comparison covers the
        // name, the length and the unit, and leaves out the integers that follow.
        ASSERT_EQ(std::string(line, size).substr(0, std::strlen(expected)), expected) << length;
    }
}

TEST(WriteBlocks, KeepsEveryRecordOnItsOwnColumns)
{
    test_pool pool;
    // A typed name may hold a tab or a Ctrl-Z, and a short line leaves texts
    // empty; none of them may shift the columns when the file is read back.
    block* first = make_list(&pool, {"A\tB",
                                     "C\x1a"
                                     "D",
                                     "", "E\vF"});
    for (block* r = first; r != nullptr; r = r->next) {
        r->length = 150;
        r->through_speed = 30;
    }
    std::strcpy(first->unit, "FEET");
    std::string saved = save_bytes(first);
    // The change is one way: white space and the end mark inside a text become `_`, and an empty
    // text becomes `-`, so every line keeps its 30 words. The names read back are `A_B` and `-`,
    // not the ones typed, but from then on the file saves to the same bytes.
    EXPECT_EQ(saved, "A_B   150.00 FEET 0 30" + zeros(25) + "\r\n" + "C_D   150.00 - 0 30" + zeros(25) +
                         "\r\n" + "-   150.00 - 0 30" + zeros(25) + "\r\n" + "E_F   150.00 - 0 30" +
                         zeros(25) + "\r\n");
    block* again = load_bytes(&pool, saved);
    EXPECT_EQ(list_names(again), (std::vector<std::string>{"A_B", "C_D", "-", "E_F"}));
    for (block* r = again; r != nullptr; r = r->next) {
        EXPECT_EQ(r->through_speed, 30) << r->name;
    }
    EXPECT_EQ(save_bytes(again), saved);
}

TEST(WriteBlocks, AFileItWroteReadsBackIntoTheSameList)
{
    test_pool pool;
    // Already in the saved form: lengths eight wide, one blank between the fields, CR LF at the
    // end. Reading and writing it must therefore change nothing.
    std::string file = "YARD   123.46 METER 0 25 3 1 0 0 1 1 0 20 1 0 0 0 0 1 1 35 0 0 0 0 0 1 0 5 2\r\n"
                       "YARD 10000.00 FEET 1 60 0 0 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\r\n"
                       "YARD   100.00 FEET 1 5 0 0 0 1 0 1 1 60 0 1 1 60 0 1 1 60 0 1 1 60 0 1 1 60 0\r\n";
    block* first = load_bytes(&pool, file);
    EXPECT_EQ(save_bytes(first), file);
    // A hand-edited file settles to the program's own format after one save.
    block* edited = load_bytes(&pool, "yard\t0x7b.0 m\t010 +5 3\n");
    std::string saved = save_bytes(edited);
    EXPECT_EQ(saved, "yard     0.00 x7b.0" + zeros27 + "\r\n"); // no hexadecimal reals
    block* again = load_bytes(&pool, saved);
    EXPECT_EQ(save_bytes(again), saved);
}

// Tests name their files without a folder, both to the code under test and to calls such as
// `chmod` and `stat`. They rely on the temporary folder being the current one while they run.
class DataFileTest : public TempFolder {};

TEST_F(DataFileTest, AskFileNameJudgesTheFirstCharacter)
{
    // After a refusal the pause takes one character of input. In `-data\nxdata\n` it takes the x
    // and leaves `data` as the next answer; in the case that begins with byte 0xe9 it takes the x
    // and leaves an empty line, which means the default name. The cases with two line feeds in a
    // row spend the second one on the pause.
    struct {
        std::string input;
        const char* name; // null: input ended first
        int refusals;
    } cases[] = {
        {"\n", "RAILDATA.DAT ", 0},
        {"blocks.txt\n", "blocks.txt", 0},
        {"_x\n", "_x", 0},
        {"1.dat\n", "1.dat", 0},
        {"a.dat\n", "a.dat", 0},
        {"A.dat\n", "A.dat", 0},
        {"Z.dat\n", "Z.dat", 0},
        {"z.dat\n", "z.dat", 0},
        {"0.dat\n", "0.dat", 0},
        {"9.dat\n", "9.dat", 0},
        {"@.dat\n\nok\n", "ok", 1}, // the characters on either side of the letters and digits
        {"[.dat\n\nok\n", "ok", 1},
        {"`.dat\n\nok\n", "ok", 1},
        {"{.dat\n\nok\n", "ok", 1},
        {"/.dat\n\nok\n", "ok", 1},
        {":.dat\n\nok\n", "ok", 1},
        {std::string(127, 'x') + "\n",
         "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"
         "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx",
         0},
        {std::string(128, 'x') + "\n\nok\n", "ok", 1}, // one character too many would name another file
        {"data file \n", "data file ", 0},             // taken as typed, blanks and all
        {" data\n\nok\n", "ok", 1},
        {"-data\nxdata\n", "data", 1}, // the pause takes the x
        {"\xe9t\xe9\nx\n", "RAILDATA.DAT ", 1},
        {"-a\n\n-b\n\nz\n", "z", 2},
        {"", nullptr, 0},
        {"-a\n", nullptr, 1},
    };
    const std::string question =
        "\n\n\t\t\tEnter the name of a data file\n\t\t\t-----------------------------\n\n\n"
        "Please enter a file name, \nor press Return for default file: ";
    const std::string refusal =
        "\n\aError: Please enter a valid file name.\n\nPlease press the Enter key to continue..\n";
    for (const auto& c : cases) {
        // Room for 127 characters and the terminator, which is the bound the two long cases lie on
        // either side of.
        char buffer[128];
        char* result = nullptr;
        std::string output = converse(c.input, [&] { result = ask_file_name(buffer); });
        std::string expected = question;
        for (int i = 0; i < c.refusals; ++i) {
            // After a refusal the question is asked again, unless the input ended during the
            // pause. Then the refusal is the last thing written and the result is null.
            expected += refusal + (c.name != nullptr ? question : "");
        }
        EXPECT_EQ(output, expected) << c.input;
        if (c.name == nullptr) {
            EXPECT_EQ(result, nullptr) << c.input;
        } else {
            // On success the function returns the caller's own buffer, so the pointer is checked
            // as well as the text.
            EXPECT_EQ(result, buffer) << c.input;
            EXPECT_STREQ(buffer, c.name) << c.input;
        }
    }
}

TEST_F(DataFileTest, OpenDataFileCreatesOnlyAMissingFile)
{
    test_pool pool;
    put_file("old.dat", "A 1\r\n");
    // Zeroed before use, so that the state checked below was set by the open. All three files are
    // held open at once, which shows that holding one does not stand in the way of another.
    data_file existing{};
    data_file created{};
    data_file by_default{};
    std::string output = converse("", [&] {
        open_data_file("old.dat", &existing);
        open_data_file("new.dat", &created);
        open_data_file(DEFAULT_FILE_NAME, &by_default);
    });
    EXPECT_EQ(output, "");
    ASSERT_NE(existing.stream, nullptr);
    ASSERT_NE(created.stream, nullptr);
    ASSERT_NE(by_default.stream, nullptr);
    EXPECT_FALSE(existing.state.created);
    EXPECT_TRUE(created.state.created);
    EXPECT_TRUE(existing.state.locked);
    EXPECT_EQ(file("old.dat"), "A 1\r\n");
    EXPECT_EQ(file("new.dat"), "");
    EXPECT_EQ(entries(), "RAILDATA.DAT new.dat old.dat"); // no trailing blank on disk
    load_report report{};
    // A file just created is empty, and an empty list from it is a complete load, unlike the empty
    // list a read error gives.
    EXPECT_EQ(load_blocks(created.stream, &pool, &report), nullptr);
    EXPECT_EQ(report.complete, 1);
    block* old = load_blocks(existing.stream, &pool, &report);
    EXPECT_EQ(list_names(old), std::vector<std::string>{"A"});
    std::fclose(existing.stream);
    std::fclose(created.stream);
    std::fclose(by_default.stream);
}

#if !defined(_WIN32) // FIFOs, device nodes and symbolic links as POSIX has them
TEST_F(DataFileTest, OpenDataFileRefusesWhatItCannotReadOrCreate)
{
    std::filesystem::create_directory(folder / "folder");
    // An ordinary open of a FIFO for reading waits until something opens it for writing, and
    // nothing here does. The case therefore also shows that the refusal comes without waiting.
    ASSERT_EQ(mkfifo("fifo", 0600), 0);
    std::filesystem::create_symlink("/dev/zero", folder / "zero");
    std::filesystem::create_symlink("nowhere.dat", folder / "dangling");
    struct {
        const char* name;
        const char* message;
    } cases[] = {
        {"folder", "'folder' cannot be read: Is a directory."},
        {"missing/x.dat", "'missing/x.dat' cannot be created: No such file or directory."},
        {"folder/../folder/", "'folder/../folder/' cannot be read: Is a directory."},
        {"fifo", "'fifo' cannot be read: it is not a regular file."},
        {"zero", "'zero' cannot be read: it is not a regular file."},
        {"/dev/null", "'/dev/null' cannot be read: it is not a regular file."},
        {"dangling", "'dangling' cannot be created: it is a symbolic link to a missing file."},
    };
    for (const auto& c : cases) {
        data_file opened{};
        // Not a stream but a marker that is not null, and nothing reads from it. It makes the
        // check below prove that the open itself returned null.
        std::FILE* stream = reinterpret_cast<std::FILE*>(1);
        std::string output = converse("\n", [&] { stream = open_data_file(c.name, &opened); });
        EXPECT_EQ(stream, nullptr) << c.name;
        EXPECT_EQ(output, std::string("\n\aError: The data file ") + c.message +
                              "\n\nPlease press the Enter key to continue..\n")
            << c.name;
    }
    // A refused name must leave nothing behind. The target of the dangling link is the likely one
    // to appear, since creating a file through such a link would make `nowhere.dat`.
    EXPECT_EQ(entries(), "dangling fifo folder zero");
}
#endif

#if !defined(_WIN32) // symbolic and hard links as POSIX has them
TEST_F(DataFileTest, OneRunHoldsAFileUnderEveryName)
{
    std::filesystem::create_directory(folder / "sub");
    put_file("layout.dat", "A 1\r\n");
    std::filesystem::create_symlink("layout.dat", folder / "link.dat");
    std::filesystem::create_hard_link(folder / "layout.dat", folder / "hard.dat");
    data_file first{};
    ASSERT_NE(converse("", [&] { open_data_file("layout.dat", &first); }), "x");
    ASSERT_NE(first.stream, nullptr);
    // A symbolic link, a hard link and a roundabout path all lead to the one file, so the lock has
    // to belong to the file and not to the name it was opened by.
    for (const char* other : {"layout.dat", "link.dat", "hard.dat", "sub/../layout.dat"}) {
        data_file second{};
        std::string output = converse("\n", [&] { EXPECT_EQ(open_data_file(other, &second), nullptr); });
        EXPECT_EQ(output, std::string("\n\aError: The data file '") + other +
                              "' cannot be opened: it is in use by another run of railblocks.\n"
                              "\nPlease press the Enter key to continue..\n");
    }
    // Closing the stream is all it takes to give the file up. The next open goes through the link,
    // so the lock is seen to be gone for the other names too.
    std::fclose(first.stream);
    data_file again{};
    converse("", [&] { open_data_file("link.dat", &again); });
    EXPECT_NE(again.stream, nullptr);
    std::fclose(again.stream);
}
#endif

TEST_F(DataFileTest, OpenDataFileNeverSendsControlCharactersToTheTerminal)
{
    data_file opened{};
    // The folder in the name does not exist, so the open fails and its message quotes the name.
    // The escape character must have been replaced or dropped by the time it is written.
    std::string output = converse("\n", [&] { EXPECT_EQ(open_data_file("no\x1b[2J/x", &opened), nullptr); });
    EXPECT_EQ(output.find('\x1b'), std::string::npos) << output;
}

// Opens, loads and saves `name` in the test's folder as a run does, and
// returns everything written.
static std::string load_and_save(block_pool* pool, const char* name, block** list, int* saved,
                                 save_steps* steps = nullptr)
{
    data_file opened{};
    // The one line feed answers a single pause, from a refused open, a load warning or a save.
    // Whatever was written in these steps comes back as one text in the order it appeared.
    std::string output = converse("\n", [&] {
        // When the open fails, `list` and `saved` keep the values the caller gave them. A test
        // that expects a failed save therefore starts `saved` at 1, so that the 0 must have come
        // from the save itself.
        if (open_data_file(name, &opened) == nullptr) {
            return;
        }
        *list = load_blocks(opened.stream, pool, &opened.loaded);
        // Told between the load and the save, as in a run: the warning announces the backup that
        // the save then makes, so it has to come first.
        tell_load_problems(name, &opened.loaded);
        *saved = save_blocks(name, &opened, *list, steps);
        std::fclose(opened.stream);
    });
    return output;
}

TEST(TellLoadProblems, SaysWhetherItToldAnything)
{
    load_report faithful{};
    // A zeroed report says that the load did not finish, so a faithful one has to be marked
    // complete by hand.
    faithful.complete = 1;
    load_report lost = faithful;
    lost.lines_lost = 1;
    lost.first_lost = 3;
    // Starts as the opposite of what the first call must return, so a result that was not set
    // would show.
    bool told = true;
    EXPECT_EQ(converse("", [&] { told = tell_load_problems("x.dat", &faithful); }), "");
    EXPECT_FALSE(told);
    std::string output = converse("\n", [&] { told = tell_load_problems("x.dat", &lost); });
    EXPECT_TRUE(told);
    EXPECT_EQ(output.rfind("\n\aWarning: The data file 'x.dat' was not read in full: ", 0), 0U) << output;
}

TEST_F(DataFileTest, HostileFilesLoseNothingAndKeepTheOldFile)
{
    test_pool pool;
    const std::string line = "MAIN  1234.50 FEET 1 40" + zeros(25) + "\r\n";
    const std::string pause = "\nPlease press the Enter key to continue..\n";
    const auto warning = [&](const std::string& what) {
        return "\n\aWarning: The data file 'x.dat' was not read in full: " + what +
               ". A save first keeps the file as it is now as 'x.dat.bak'.\n" + pause;
    };
    const std::string kept = "\nThe data file as it was before this save is kept as 'x.dat.bak'.\n";
    const std::string one_lost = "1 line could not be read as it stands";
    // A backup is kept exactly where the load warned. Dropped blanks, changed notation and blank
    // lines lose nothing and give no warning. The padding is counted to reach a given length:
    // `LONG 150 FEET` is 13 bytes and the zeros 54, so 200 - 13 - 54 blanks make a line of 200. In
    // the last case two lines are lost, W for 99999 wrapping to -31073 and V for its missing
    // fields, and the warning names the first.
    struct {
        const char* name;
        std::string bytes;
        std::vector<std::string> names;
        std::string output; // what the load and the save said
        std::string saved;  // the file afterwards ("" for the same as read)
        bool backup;
    } cases[] = {
        {"a file the program saved", line + line, {"MAIN", "MAIN"}, "", line + line, false},
        {"a line of 200 characters",
         "LONG 150 FEET" + zeros27 + std::string(200 - 13 - 54, ' ') + "\n",
         {"LONG"},
         "",
         "LONG   150.00 FEET" + zeros27 + "\r\n",
         false},
        {"a line of exactly 127 characters",
         "C127 150 FEET" + zeros27 + std::string(127 - 67, ' ') + "\n",
         {"C127"},
         "",
         "C127   150.00 FEET" + zeros27 + "\r\n",
         false},
        {"a line of 1,000 characters",
         "K 150 FEET" + zeros27 + std::string(1000 - 64, 'x') + "\n",
         {"K"},
         warning(one_lost + " (line 1)") + kept,
         "K   150.00 FEET" + zeros27 + "\r\n",
         true},
        {"a line of 100,000 characters",
         "M 150 FEET" + zeros27 + std::string(100000, 'y') + "\n",
         {"M"},
         warning(one_lost + " (line 1)") + kept,
         "M   150.00 FEET" + zeros27 + "\r\n",
         true},
        {"aligned columns",
         "A   \t 150   FEET  1   30" + zeros(25) + "\n",
         {"A"},
         "",
         "A   150.00 FEET 1 30" + zeros(25) + "\r\n",
         false},
        {"values that grow when written",
         "G 3.4e38 FEET 0x7fff -0x8000" + zeros(25) + "\n",
         {"G"},
         "",
         "G 339999995214436424907732413799364296704.00 FEET 32767 -32768" + zeros(25) + "\r\n",
         false},
        {"a blank line", line + " \r\n" + line, {"MAIN", "MAIN"}, "", line + line, false},
        {"a control character in a name, kept as it is",
         "A\x01"
         "B 150 FEET" +
             zeros27 + "\r\n",
         {"A\x01"
          "B"},
         "",
         "A\x01"
         "B   150.00 FEET" +
             zeros27 + "\r\n",
         false},
        {"a NUL byte",
         line + "B\0 150 FEET"s + zeros27 + "\r\n",
         {"MAIN", "B"},
         warning(one_lost + " (line 2)") + kept,
         line + "B   150.00 FEET" + zeros(27) + "\r\n",
         true},
        {"a Ctrl-Z in the middle",
         line + "\x1a" + line,
         {"MAIN"},
         warning("text after its end mark (Ctrl-Z) was not read") + kept,
         line,
         true},
        {"a Ctrl-Z at the end", line + "\x1a\x1a", {"MAIN"}, "", line, false},
        {"a word cut to its field",
         "ABCDEFGHIJKLMN 150 FEET" + zeros27 + "\r\n",
         {"ABCDEFGHIJK"},
         warning(one_lost + " (line 1)") + kept,
         "ABCDEFGHIJK   150.00 FEET" + zeros27 + "\r\n",
         true},
        {"a wrapped integer",
         line + "W 150 FEET 99999" + zeros(26) + "\r\n" + "V 1\r\n",
         {"MAIN", "W", "V"},
         warning("2 lines could not be read as they stand (the first is line 2)") + kept,
         line + "W   150.00 FEET -31073" + zeros(26) + "\r\n" + "V     1.00 -" + zeros27 + "\r\n",
         true},
    };
    for (const auto& c : cases) {
        put_file("x.dat", c.bytes);
        // Each case uses the same name, so a backup left by the case before would be taken for one
        // made now. Nothing happens when there is none.
        std::filesystem::remove(folder / "x.dat.bak");
        block* list = nullptr;
        int saved = 0;
        std::string output = load_and_save(&pool, "x.dat", &list, &saved);
        EXPECT_EQ(list_names(list), c.names) << c.name;
        EXPECT_EQ(saved, 1) << c.name;
        EXPECT_EQ(output, c.output) << c.name;
        EXPECT_EQ(file("x.dat"), c.saved) << c.name;
        // The backup must hold the bytes as they were read, not the list written out again,
        // because what the load could not read is found nowhere else.
        EXPECT_EQ(file("x.dat.bak"), c.backup ? c.bytes : "<missing>") << c.name;
        EXPECT_EQ(entries(), c.backup ? "x.dat x.dat.bak" : "x.dat") << c.name;
        // What the program saved reads back faithfully and saves byte for byte the same.
        std::string first_save = file("x.dat");
        block* again = nullptr;
        // No output means that the second load found nothing to warn of and the second save made
        // no backup, so a file that was damaged once does not go on warning.
        EXPECT_EQ(load_and_save(&pool, "x.dat", &again, &saved), "") << c.name;
        EXPECT_EQ(file("x.dat"), first_save) << c.name;
    }
}

#if !defined(_WIN32) // POSIX permission bits
TEST_F(DataFileTest, SaveBlocksReplacesTheFileAndKeepsItsPermissions)
{
    test_pool pool;
    put_file("layout.dat", "OLD 1 FEET" + zeros27 + "\r\n");
    chmod("layout.dat", 0640);
    block* list = nullptr;
    int saved = 0;
    save_steps steps{};
    // Counted before the open, so the total covers the stream, the save's new file and the folder
    // opened to be synced.
    std::size_t open_before = open_descriptor_count();
    std::string output = load_and_save(&pool, "layout.dat", &list, &saved, &steps);
    EXPECT_EQ(open_descriptor_count(), open_before) << "the save leaves no descriptor open";
    EXPECT_EQ(saved, 1);
    EXPECT_EQ(output, "");
    EXPECT_EQ(file("layout.dat"), "OLD     1.00 FEET" + zeros27 + "\r\n");
    struct stat info = {};
    ASSERT_EQ(stat("layout.dat", &info), 0);
    // The mask drops the bits for the type of file and keeps the permissions. The save puts a new
    // file in the old one's place, so the mode has to be carried over or it would fall back to the
    // usual one for new files.
    EXPECT_EQ(info.st_mode & 07777, 0640U);
    EXPECT_EQ(steps.mode, 0640U);
    EXPECT_TRUE(steps.signals_held);
    EXPECT_TRUE(steps.folder_synced);
    // A name without a folder part belongs to the current folder, and that is the folder which has
    // to be synced for the new name in it to last.
    EXPECT_STREQ(steps.synced_folder, ".");
    EXPECT_EQ(entries(), "layout.dat");
#if defined(__linux__)
    // With /proc, the new file has no name in the folder until it is whole.
    EXPECT_TRUE(steps.unnamed || access("/proc/self/fd", X_OK) != 0);
#endif
}
#endif

#if !defined(_WIN32) // the POSIX umask
TEST_F(DataFileTest, ANewFileGetsTheUsualPermissions)
{
    test_pool pool;
    // `umask` sets a mask and returns the one before, so the test's own mask is kept here and put
    // back by the check after the save, which reads the current mask in the same call.
    mode_t mask = umask(027);
    block* list = nullptr;
    int saved = 0;
    save_steps steps{};
    load_and_save(&pool, "fresh.dat", &list, &saved, &steps);
    EXPECT_EQ(umask(mask), 027U) << "the save leaves the process's mask as it was";
    EXPECT_EQ(saved, 1);
    struct stat info = {};
    ASSERT_EQ(stat("fresh.dat", &info), 0);
    // The usual 0666 for a new file without the bits of mask 027 leaves 0640. The save writes
    // another file than the one the open created, so this is the mode of the file after it was
    // replaced.
    EXPECT_EQ(info.st_mode & 07777, 0640U);
    EXPECT_EQ(steps.mode, 0640U);
}
#endif

#if !defined(_WIN32) // symbolic links as POSIX has them
TEST_F(DataFileTest, SaveBlocksWritesThroughASymbolicLink)
{
    test_pool pool;
    std::filesystem::create_directory(folder / "real");
    put_file("real/target.dat", "OLD 1 FEET" + zeros27 + "\r\n");
    std::filesystem::create_symlink("real/target.dat", folder / "link.dat");
    block* list = nullptr;
    int saved = 0;
    save_steps steps{};
    load_and_save(&pool, "link.dat", &list, &saved, &steps);
    EXPECT_EQ(saved, 1);
    // Putting the new file at the link's own name would turn the link into a plain file and leave
    // the target with its old contents. The save has to follow the link first and replace the file
    // at its end.
    EXPECT_TRUE(std::filesystem::is_symlink(folder / "link.dat"));
    EXPECT_EQ(file("real/target.dat"), "OLD     1.00 FEET" + zeros27 + "\r\n");
    EXPECT_EQ(entries(), "link.dat real");
    // The folder synced is the one the new file went into.
    EXPECT_EQ(std::filesystem::path(steps.synced_folder), std::filesystem::canonical(folder / "real"));
}
#endif

#if !defined(_WIN32) // POSIX permission bits (the sessions test a read-only file everywhere)
TEST_F(DataFileTest, AReadOnlyFileLoadsButIsNeverSavedOver)
{
    test_pool pool;
    // No write bit at all, so even root counts it as read-only.
    put_file("ro.dat", "A 1\r\n");
    chmod("ro.dat", 0444);
    block* list = nullptr;
    int saved = 1;
    std::string output = load_and_save(&pool, "ro.dat", &list, &saved);
    EXPECT_EQ(saved, 0);
    // Searched for and not compared whole, because the short line `A 1` also brings a warning from
    // the load before this message.
    EXPECT_NE(output.find("\n\aError: The data file 'ro.dat' is read-only, so it is left unchanged.\n"),
              std::string::npos)
        << output;
    EXPECT_EQ(file("ro.dat"), "A 1\r\n");
    EXPECT_EQ(entries(), "ro.dat");
}
#endif

TEST_F(DataFileTest, AFileChangedByAnotherProgramIsKeptAsBackup)
{
    test_pool pool;
    const std::string mine = "MINE   150.00 FEET" + zeros27 + "\r\n";
    const std::string theirs = "THEIRS   150.00 FEET" + zeros27 + "\r\n";
    put_file("x.dat", mine);
    data_file opened{};
    std::string output = converse("", [&] {
        open_data_file("x.dat", &opened);
        block* list = load_blocks(opened.stream, &pool, &opened.loaded);
        // The order is the point: the list already holds the first contents when the file changes,
        // so the save would overwrite text this run has not seen. It still goes through, with the
        // list's contents at the name and the other program's in the backup.
        put_file("x.dat", theirs); // an editor writing the file over
        EXPECT_EQ(save_blocks("x.dat", &opened, list), 1);
        std::fclose(opened.stream);
    });
    EXPECT_EQ(output, "\nAnother program changed the data file while it was open; its version is kept as "
                      "'x.dat.bak'.\n");
    EXPECT_EQ(file("x.dat"), mine);
    EXPECT_EQ(file("x.dat.bak"), theirs);
}

// A file whose load was hashed is hashed as it is saved, in pieces on
// every processor: the hash is that of the bytes on disk, as a load of them
// would learn it.  A load not asked to hash leaves its saves unhashed.
TEST_F(DataFileTest, ASaveOfAHashedLoadKnowsTheHashOfTheBytesSaved)
{
    std::string bytes;
    for (int i = 0; i < 5000; ++i) {
        bytes += "R" + std::to_string(i) + "   150.00 FEET" + zeros27 + "\r\n";
    }
    // The same file is loaded once with hashing asked for and once without. The last two arguments
    // of the load below allow the quick path and ask for the hash.
    for (bool hash : {true, false}) {
        test_pool pool;
        put_file("x.dat", bytes);
        data_file opened{};
        converse("", [&] { open_data_file("x.dat", &opened); });
        ASSERT_NE(opened.stream, nullptr);
        block* list =
            load_blocks_observed(opened.stream, &pool, &opened.loaded, nullptr, nullptr, true, hash);
        ASSERT_EQ(opened.loaded.hashed, hash ? 1 : 0);
        // The name changes from `R0` to `FIRST`, which makes the saved file 3 bytes longer. The
        // hash learned by the load is then wrong for it, so a match below shows that the save
        // worked out a new one.
        std::snprintf(list->name, sizeof list->name, "%s", "FIRST");
        save_outcome outcome{};
        ASSERT_EQ(save_blocks_quietly("x.dat", &opened, list, &outcome), 1);
        std::fclose(opened.stream);
        std::string saved = file("x.dat");
        // Checked before the hash, as a file of another size would make the comparison of hashes
        // say little.
        ASSERT_EQ(saved.size(), bytes.size() + 3);
        auto hasher = std::make_unique<content_hasher>();
        content_hash_start(hasher.get());
        content_hash_add(hasher.get(), saved.data(), saved.size());
        EXPECT_EQ(opened.loaded.hashed, hash ? 1 : 0);
        if (hash) {
            EXPECT_EQ(opened.loaded.content, content_hash_of(hasher.get()));
        }
    }
}

TEST_F(DataFileTest, TheRunHoldsTheFileItSavedFromOneSaveToTheNext)
{
    test_pool pool;
    put_file("x.dat", "A   150.00 FEET" + zeros27 + "\r\n");
    data_file opened{};
    converse("", [&] { open_data_file("x.dat", &opened); });
    ASSERT_NE(opened.stream, nullptr);
    block* list = load_blocks(opened.stream, &pool, &opened.loaded);
    // Both saves go through one `data_file`, so the second depends on the stream and the identity
    // that the first left in it.
    for (const char* name : {"FIRST", "SECOND"}) {
        std::snprintf(list->name, sizeof list->name, "%s", name);
        save_outcome outcome{};
        ASSERT_EQ(save_blocks_quietly("x.dat", &opened, list, &outcome), 1) << name;
        // Neither save took the other's file for one changed behind its back.
        EXPECT_FALSE(outcome.backup_kept) << name;
        ASSERT_NE(opened.stream, nullptr) << name;
        // The stream held is the file now at the name, locked: no other run gets in between.
        file_identity at_name{};
        ASSERT_TRUE(file_identity_of("x.dat", &at_name));
        // The save replaces the file, so the identity from the open is out of date afterwards. If
        // it were not renewed, the next save would take this run's own file for one changed by
        // another program.
        EXPECT_TRUE(file_same_version(&at_name, &opened.state.identity)) << name;
        file_state state{};
        file_failure failure{};
        // The refusal comes even within the same process, so the lock belongs to the open stream
        // and not to the process as a whole.
        EXPECT_EQ(file_open_data("x.dat", false, &state, &failure), nullptr) << name;
        EXPECT_STREQ(failure.reason, "it is in use by another run of railblocks") << name;
        // Zeroed and longer than either name, so the 5 or 6 bytes read are followed by a
        // terminator. Reading the new name from the first byte shows that the stream is on the new
        // file and stands at its start.
        char first[8] = {};
        EXPECT_EQ(std::fread(first, 1, std::strlen(name), opened.stream), std::strlen(name)) << name;
        EXPECT_STREQ(first, name);
    }
    EXPECT_EQ(entries(), "x.dat");
    std::fclose(opened.stream);
    file_state state{};
    file_failure failure{};
    std::FILE* again = file_open_data("x.dat", false, &state, &failure);
    ASSERT_NE(again, nullptr); // the lock went with the run
    std::fclose(again);
}

// Checks that no signal a save holds while it writes is held still.
static void signals_let_go()
{
#if !defined(_WIN32)
    sigset_t held;
    // With no new set given, this call changes nothing and just reports the signals held at the
    // moment.
    sigprocmask(SIG_BLOCK, nullptr, &held);
    EXPECT_EQ(sigismember(&held, SIGTERM), 0);
    EXPECT_EQ(sigismember(&held, SIGINT), 0);
#endif
}

TEST_F(DataFileTest, AFailedSaveLeavesTheOldFileAndNoNewOne)
{
    test_pool pool;
    // A folder in the file's place cannot be renamed over: the save must
    // fail cleanly after writing its new file.
    std::filesystem::create_directories(folder / "layout.dat" / "inside");
    block* list = make_list(&pool, {"NEW"});
    // Stands for a save with no open file behind it: there is no stream, and the load is marked
    // complete by hand because a zeroed report says it was not.
    data_file none{};
    none.loaded.complete = 1;
    int saved = 1;
    std::string output = converse("", [&] { saved = save_blocks("layout.dat", &none, list); });
    EXPECT_EQ(saved, 0);
    EXPECT_EQ(output, "\n\aError: The data file 'layout.dat' could not be saved: Is a directory. "
                      "The file is left as it was.\n");
    EXPECT_EQ(entries(), "layout.dat");
    EXPECT_TRUE(std::filesystem::is_directory(folder / "layout.dat" / "inside"));
    // The signals held while it was written are let go again, however it failed.
    signals_let_go();
    // Here the save fails earlier than above: there is no folder to make the new file in, so
    // nothing is written at all. The message names the folder, since that is what is missing.
    output = converse("", [&] { saved = save_blocks("gone/layout.dat", &none, list); });
    EXPECT_EQ(saved, 0);
    EXPECT_EQ(output,
              "\n\aError: The data file 'gone/layout.dat' could not be saved: no new file can be made "
              "in the folder 'gone': No such file or directory. The file is left as it was.\n");
    signals_let_go();
#if !defined(_WIN32) // the system's limit on a path as POSIX words it
    // Longer than a single name may be on common file systems, so the failure comes from looking
    // at the path and before a new file exists. This is a third place from which the held signals
    // must be let go.
    std::string long_name(5000, 'a');
    output = converse("", [&] { saved = save_blocks(long_name.c_str(), &none, list); });
    EXPECT_EQ(saved, 0);
    EXPECT_NE(output.find("could not be saved: File name too long"), std::string::npos) << output;
    signals_let_go();
#endif
    EXPECT_EQ(entries(), "layout.dat");
}

#if !defined(_WIN32) // a file-size limit as POSIX has it
TEST_F(DataFileTest, ASaveThatCannotWriteItsNewFileLeavesTheOldOneAndLetsTheSignalsGo)
{
    test_pool pool;
    const std::string old = "OLD 1 FEET" + zeros27 + "\r\n";
    put_file("layout.dat", old);
    // Each line takes at least 70 bytes: 3 for the name, 9 for the length with its blank, 2 for a
    // unit of one character, 54 for the integers and 2 for the line end. The 200 lines come to
    // 14,000 bytes or more, against a bound of 4096, so the writing itself fails part of the way.
    block* list = make_list(&pool, std::vector<std::string>(200, "NEW")); // far past the bound
    data_file none{};
    none.loaded.complete = 1;
    int saved = 1;
    std::string output;
    {
        // Lives in a block of its own, so the bound covers the save and not the checks and the
        // second save that follow.
        file_size_bound bound(4096);
        output = converse("", [&] { saved = save_blocks("layout.dat", &none, list); });
    }
    EXPECT_EQ(saved, 0);
    EXPECT_NE(output.find("could not be saved: File too large"), std::string::npos) << output;
    EXPECT_EQ(file("layout.dat"), old);
    EXPECT_EQ(entries(), "layout.dat");
    signals_let_go();
    // Nor when the file as it stands cannot be kept as its backup: a folder is in the backup's place.
    std::filesystem::create_directories(folder / "layout.dat.bak" / "inside");
    // Asks for a backup without a damaged load. The backup cannot be made here, and the save has
    // to give up then and not go on without it, or the old contents would be lost.
    none.keep_backup = true;
    output = converse("", [&] { saved = save_blocks("layout.dat", &none, list); });
    EXPECT_EQ(saved, 0);
    EXPECT_NE(output.find("could not be kept as a backup"), std::string::npos) << output;
    EXPECT_EQ(file("layout.dat"), old);
    signals_let_go();
}
#endif

#if !defined(_WIN32) // there a save's new file goes with its process: nothing stale is left
TEST_F(DataFileTest, OnlyAStaleTemporaryOfThisFileIsRemovedAtTheNextStart)
{
    put_file("x.dat", "A 1\r\n");
    char stale[FILE_PATH_SIZE];
    char stale_backup[FILE_PATH_SIZE];
    char live[FILE_PATH_SIZE];
    char other[FILE_PATH_SIZE];
    char kept[FILE_PATH_SIZE];
    // The name is built from the file's name, a kind and a number. `new` and `bak` are the two
    // kinds a save leaves, and the removal has to match the kind and the file together: `kept`
    // differs in the kind alone, `other` in the file alone.
    file_temporary_name("x.dat", "new", 0x1234abcdU, stale);
    file_temporary_name("x.dat", "txt", 0x1234abcdU, kept); // the same shape, but no end of railblocks
    file_temporary_name("x.dat", "bak", 0x0000beefU, stale_backup);
    file_temporary_name("x.dat", "new", 0x99999999U, live);
    file_temporary_name("y.dat", "new", 0x1234abcdU, other);
    put_file(stale, "half a save");          // what a save killed before its rename leaves
    put_file(stale_backup, "half a backup"); // what a save killed in the backup's copy leaves
    put_file(live, "a save under way");
    put_file(other, "another file's");
    put_file(kept, "the user's own notes");
    put_file(".rb-x.new", "a name of no rule of railblocks");
    // A save under way holds its new file locked.
    int held = ::open((folder / live).c_str(), O_RDONLY);
    ASSERT_GE(held, 0);
    // By its name this temporary looks just like the stale one; the lock is the single difference.
    // It is taken on a separate descriptor, so the open below meets it as it would meet another
    // run's.
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    // Counted after the held descriptor was opened, so that one is in both counts, and the data
    // file's own stream is closed before the second.
    std::size_t descriptors = open_descriptor_count();
    data_file opened{};
    converse("", [&] { open_data_file("x.dat", &opened); });
    ASSERT_NE(opened.stream, nullptr);
    std::fclose(opened.stream);
    EXPECT_EQ(open_descriptor_count(),
              descriptors); // the temporaries looked at, the held one too, are closed
    ::close(held);
    std::string left = entries();
    // `entries` lists bare names, so the folder part of a temporary's path, if it has one, is
    // taken off before the search.
    EXPECT_EQ(left.find(path_base_name(stale)), std::string::npos) << left;
    EXPECT_EQ(left.find(path_base_name(stale_backup)), std::string::npos) << left;
    EXPECT_NE(left.find(path_base_name(live)), std::string::npos) << left;
    EXPECT_NE(left.find(path_base_name(other)), std::string::npos) << left;
    EXPECT_NE(left.find(path_base_name(kept)), std::string::npos) << left;
    EXPECT_NE(left.find(".rb-x.new"), std::string::npos) << left;
}
#endif

TEST(TemporaryNames, AreUniqueForNamesWhoseShortHashesMet)
{
    // These two names have the same 32-bit FNV-1a hash.
    char a[32];
    char b[32];
    // Temporaries are matched to their file by this prefix. If two files shared one, opening the
    // first could remove what belongs to the second, so names whose short hashes are equal still
    // need different prefixes.
    file_temporary_prefix("L756691.dat", a);
    file_temporary_prefix("L2085940.dat", b);
    EXPECT_STRNE(a, b);
    char first[FILE_PATH_SIZE];
    char second[FILE_PATH_SIZE];
    file_temporary_name("dir/x.dat", "new", 1U, first);
    file_temporary_name("dir/x.dat", "new", 2U, second);
    // The number alone sets these two apart, which is what lets two saves of one file each have a
    // temporary of their own.
    EXPECT_STRNE(first, second);
    EXPECT_EQ(std::string(first).rfind(std::string("dir/") + a, 0), std::string::npos);
    char backup[FILE_PATH_SIZE];
    // With `.bak` the name would have 253 + 4 = 257 characters, past the 255 a file system
    // commonly takes. It is cut to 251 so that the ending still fits: 251 + 4 = 255. The folder in
    // front does not count towards this limit.
    std::string long_name(253, 'n');
    file_backup_name(("dir/" + long_name).c_str(), backup);
    EXPECT_EQ(std::string(backup), "dir/" + std::string(251, 'n') + ".bak");
    // A name that cannot be held whole is none: no file of a cut name is ever made.
    std::string deep;
    while (deep.size() < FILE_PATH_SIZE) {
        deep += "folder/";
    }
    file_backup_name((deep + "x.dat").c_str(), backup);
    // An empty text is how both functions say that the path does not fit. `first` held a valid
    // name before, so the second check also shows that it was cleared and not left standing.
    EXPECT_STREQ(backup, "");
    file_temporary_name((deep + "x.dat").c_str(), "new", 1U, first);
    EXPECT_STREQ(first, "");
    file_backup_name("dir/x.dat", backup);
    EXPECT_STREQ(backup, "dir/x.dat.bak");
}

TEST_F(DataFileTest, AFileWhoseNameIsNearTheLimitStillSaves)
{
    test_pool pool;
    // A temporary name made by adding more than five characters to this one would pass the limit
    // and fail the save, although the file itself can be opened.
    std::string name(250, 'n'); // the longest a file system takes is 255
    put_file(name, "A   150.00 FEET" + zeros27 + "\r\n");
    block* list = nullptr;
    int saved = 0;
    std::string output = load_and_save(&pool, name.c_str(), &list, &saved);
    EXPECT_EQ(saved, 1) << output;
    EXPECT_EQ(entries(), name);
}

TEST(ParallelLoad, AFileLoadedInPartsHoldsEveryLineAsWritten)
{
    // Far more than one read buffer of usual lines, every name and value its own, so that a line lost,
    // cut or read twice where the parts meet changes the file written back.
    std::string bytes;
    int count = 0;
    // The size is taken from the buffer itself, so the file keeps reaching over several reads if
    // the buffer grows. `count` goes up with each line and is what the load must report.
    for (int i = 0; bytes.size() < 3 * sizeof(text_reader::buffer); ++i, ++count) {
        char name[12];
        // The letters repeat after 26 * 26 * 26 = 17,576 lines and the digit after 7. The two have
        // no common factor, so a name comes back no sooner than after 123,032 lines.
        std::snprintf(name, sizeof name, "B%c%c%c%d", 'A' + i % 26, 'A' + i / 26 % 26, 'A' + i / 676 % 26,
                      i % 7);
        char line[128];
        // The line is written exactly as a save would write it, with CR LF and a length eight
        // wide. That lets the check at the end compare the saved bytes with these directly.
        std::snprintf(line, sizeof line,
                      "%s %8.2f %s %d %d %d 0 0 0 0 %d 0 %d 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\r\n", name,
                      100.0 + i % 9900, i % 2 == 0 ? "FEET" : "METER", i % 2, 5 + i % 56,
                      i % 2 == 0 ? 0 : 1 + i % 3, i % 3 == 0 ? 1 : 0, i % 3 == 0 ? 5 + i % 50 : 0);
        bytes += line;
    }
    test_pool pool;
    load_report report{};
    block* list = load_bytes(&pool, bytes, &report);
    EXPECT_EQ(report.lines, count);
    EXPECT_TRUE(load_is_faithful(&report));
    EXPECT_EQ(save_bytes(list), bytes);
}

TEST(ParallelLoad, NothingAfterTheEndMarkIsLoadedHoweverMuchFollows)
{
    // Far more than one read buffer after the Ctrl-Z: none of it is a record, however the load is cut.
    std::string lines;
    for (int i = 0; lines.size() < 2 * sizeof(text_reader::buffer); ++i) {
        // These lines are sound and of the usual shape, so the end mark is the one thing that
        // keeps them out of the list.
        lines += "R" + std::to_string(i) +
                 "   150.00 FEET 1 30 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\r\n";
    }
    const std::string before = "A   150.00 FEET 1 30 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\r\n";
    test_pool pool;
    load_report report{};
    block* list = load_bytes(&pool, before + "\x1a" + lines, &report);
    // The one line before the mark must be there as well, so a load that gave up the whole part
    // holding the mark would fail too.
    EXPECT_EQ(save_bytes(list), before);
    EXPECT_EQ(report.after_mark, 1);
    // And a file whose first line is the mark holds no record.
    test_pool other;
    EXPECT_EQ(load_bytes(&other, "\x1a" + lines, &report), nullptr);
}

// The bytes of `file` with the line that holds byte `at` replaced by `line`.
static std::string with_line_at(const std::string& file, std::size_t at, const std::string& line)
{
    // The search for the line feed before the line starts at `at - 1`, so a byte that is itself a
    // line feed belongs to the line it ends. Position 0 is handled apart because `at - 1` would
    // wrap round. In `ab\ncd\nef\n` with `at` 4, the line feed at 2 gives start 3, and the one at
    // 5 ends the line, so `cd\n` is replaced.
    std::size_t start = file.rfind('\n', at == 0 ? 0 : at - 1);
    start = start == std::string::npos || at == 0 ? 0 : start + 1;
    // There must be a line feed at or after `at`, and `line` has to bring its own line end,
    // because the old one is cut away with the line.
    std::size_t end = file.find('\n', at);
    return file.substr(0, start) + line + file.substr(end + 1);
}

TEST(ParallelLoad, AFileReadInStretchesReadsAsTheGeneralPathAndHashesItsBytes)
{
    // Files read in stretches side by side, with the first line of another shape (which ends the
    // stretches: the rest is read line by line) where two stretches meet, just before and after, near
    // the end, or in the stretch before the last; a line longer than a stretch; an end mark.
    constexpr auto stretch = static_cast<std::size_t>(LOAD_STRETCH_BYTES);
    const std::string usual = large_file_with_odd_lines(48000, 0, 2027);
    // Several cases replace a line four stretches in, so the file must reach well past that point;
    // the test stops here if a change of the stretch size makes it too small.
    ASSERT_GT(usual.size(), 6 * stretch);
    const std::string odd = "ODD 1 FEET\r\n";
    const std::string huge =
        "HUGE 150.00 FEET" + std::string(stretch + stretch / 2, ' ') + "1" + zeros26 + "\r\n";
    // The case that begins exactly at the second stretch looks for the first line feed from byte
    // `stretch - 1` on, and the line after it is the first that starts at or after byte `stretch`.
    // The other cases name a byte and replace the line that holds it, which usually began a little
    // earlier.
    struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"usual lines only", usual},
        {"an odd line across where two stretches meet", with_line_at(usual, stretch, odd)},
        {"an odd line just before", with_line_at(usual, stretch - 1, odd)},
        {"an odd line that begins where the second stretch begins",
         with_line_at(usual, usual.find('\n', stretch - 1) + 1, odd)},
        {"an odd line where the fifth stretch begins", with_line_at(usual, 4 * stretch, odd)},
        {"an odd first line", with_line_at(usual, 0, odd)},
        {"an odd line in the last stretch", with_line_at(usual, usual.size() - 3 * USUAL_LINE_WINDOW, odd)},
        {"an odd last line", usual + odd},
        {"a line longer than a stretch", with_line_at(usual, stretch - 10, huge)},
        {"an end mark with lines after it", with_line_at(usual, 4 * stretch, "\x1a" + odd)},
        {"lines that end with a line feed alone",
         [&] {
             std::string lf = usual;
             // Without its carriage returns a line is still of the usual shape but one byte
             // shorter, so the stretches meet at other places in the lines than in the first case.
             lf.erase(std::remove(lf.begin(), lf.end(), '\r'), lf.end());
             return lf;
         }()},
    };
    for (const auto& c : cases) {
        content_hasher hasher;
        content_hash_start(&hasher);
        // The expected hash is taken from the bytes alone, before any load. It covers the whole
        // file, so in the case with an end mark the loads must hash what stands after the mark
        // too, although they make no records of it.
        content_hash_add(&hasher, c.bytes.data(), c.bytes.size());
        test_pool pool;
        load_report slow{};
        std::vector<told_line> slow_told;
        std::FILE* stream = open_bytes(c.bytes);
        ASSERT_NE(stream, nullptr);
        // Read by the general path with hashing on. Its list, report and told lines are the
        // measure for both of the quick loads below.
        block* slow_list = load_blocks_observed(stream, &pool, &slow, note_told, &slow_told, false, true);
        std::fclose(stream);
        EXPECT_EQ(slow.content, content_hash_of(&hasher)) << c.name;
        // On every processor, and on two, whose threads each read several stretches one after another.
        for (int processors : {EVERY_PROCESSOR, 2}) {
            SCOPED_TRACE(std::string(c.name) + (processors == 2 ? ", on two processors" : ""));
            // Cleared for each number of processors, so nothing of the first quick load can make
            // up for something the second one missed.
            load_report fast{};
            std::vector<told_line> fast_told;
            block* fast_list = nullptr;
            on_processors(processors, [&] {
                std::FILE* in_place = open_bytes(c.bytes);
                // A failure here leaves the lambda and not the test, so the comparisons below
                // still run, with `fast_list` null as it was set above.
                ASSERT_NE(in_place, nullptr);
                fast_list = load_blocks_observed(in_place, &pool, &fast, note_told, &fast_told, true, true);
                std::fclose(in_place);
            });
            EXPECT_EQ(save_bytes(fast_list), save_bytes(slow_list));
            EXPECT_EQ(list_names(fast_list), list_names(slow_list));
            // The stretches may be finished in any order by their threads, but the observer must
            // be told of the lines from first to last with their numbers in the whole file.
            EXPECT_TRUE(fast_told == slow_told);
            EXPECT_EQ(fast.lines, slow.lines);
            EXPECT_EQ(fast.lines_lost, slow.lines_lost);
            EXPECT_EQ(fast.after_mark, slow.after_mark);
            EXPECT_EQ(fast.mark_line, slow.mark_line);
            EXPECT_EQ(fast.hashed, 1);
            EXPECT_EQ(fast.content, content_hash_of(&hasher));
        }
    }
}
