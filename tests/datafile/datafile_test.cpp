#include "datafile/datafile.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "support/console.h"
#include "support/folder.h"
#include "support/lists.h"
#include "support/memory_file.h"

// The 27 integers of a record in column order.
static std::vector<int> integers_of(const block& r)
{
    std::vector<int> values = {r.through_signal, r.through_speed, r.through_direction, r.left_part,
                               r.right_part,     r.top_part,      r.bottom_part};
    for (const side_track* s :
         {&r.cross, &r.left_to_top, &r.right_to_top, &r.left_to_bottom, &r.right_to_bottom}) {
        values.insert(values.end(), {s->exists, s->signal, s->speed, s->direction});
    }
    return values;
}

static std::vector<int> ints(std::initializer_list<int> head)
{
    std::vector<int> values(head);
    values.resize(27, 0);
    return values;
}

// `count` integer columns of 0, each with its separator.
static std::string zeros(int count)
{
    std::string text;
    for (int i = 0; i < count; ++i) {
        text += " 0";
    }
    return text;
}

static const std::string zeros26 = zeros(26);
static const std::string zeros27 = zeros(27);

TEST(ScanLine, ReadsTheThirtyColumnsInOrder)
{
    block r{};
    const char* line = "MAIN 1234.5 FEET 1 40 0 1 0 0 1 1 0 25 2 1 1 30 0 0 0 0 0 1 0 5 3 0 0 0 0\n";
    EXPECT_EQ(scan_line(line, &r), 30);
    EXPECT_STREQ(r.name, "MAIN");
    EXPECT_EQ(r.length, 1234.5F);
    EXPECT_STREQ(r.unit, "FEET");
    EXPECT_EQ(integers_of(r), (std::vector<int>{1, 40, 0, 1, 0, 0, 1, 1, 0, 25, 2, 1, 1, 30,
                                                0, 0,  0, 0, 0, 1, 0, 5, 3, 0,  0, 0, 0}));
}

TEST(ScanLine, FollowsTheScanFormatsRules)
{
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
        {"octal and hexadecimal", "A 1 FEET 010 0x1A 0X1f 017 -010 +0x10 0\n", 10, "A", 1, "FEET",
         ints({8, 26, 31, 15, -8, 16, 0})},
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
        block r{};
        EXPECT_EQ(scan_line(c.line, &r), c.fields) << c.name;
        EXPECT_STREQ(r.name, c.block_name) << c.name;
        EXPECT_EQ(r.length, c.length) << c.name;
        EXPECT_STREQ(r.unit, c.unit) << c.name;
        EXPECT_EQ(integers_of(r), c.integers) << c.name;
    }
}

TEST(ScanLine, LeavesFieldsItDoesNotReachAsTheyWere)
{
    block r{};
    r.through_speed = 42;
    std::strcpy(r.unit, "KEEP");
    EXPECT_EQ(scan_line("A 1\n", &r), 2);
    EXPECT_STREQ(r.unit, "KEEP");
    EXPECT_EQ(r.through_speed, 42);
}

TEST(LoadBlocks, MakesOneLinkedRecordPerLineOrPiece)
{
    struct {
        const char* name;
        std::string bytes;
        std::vector<std::string> names;
    } cases[] = {
        {"empty file", "", {}},
        {"CR LF", "A 1 FEET\r\nB 2 FEET\r\n", {"A", "B"}},
        {"last line without a line feed", "A 1\nB 2", {"A", "B"}},
        {"Ctrl-Z at the end", "A 1\r\nB 2\r\n\x1a", {"A", "B"}},
        {"Ctrl-Z in the middle",
         "A 1\r\n\x1a"
         "B 2\r\n",
         {"A"}},
        {"a blank line is a record", "A\n\nB\n", {"A", "", "B"}},
        {"127 characters: the line and its line feed", "C" + std::string(126, ' ') + "\n", {"C", ""}},
        {"200 characters: two pieces",
         "D" + std::string(130, ' ') + "E" + std::string(68, ' ') + "\n",
         {"D", "E"}},
    };
    for (const auto& c : cases) {
        int complete = -1;
        block* first = load_bytes(c.bytes, &complete);
        EXPECT_EQ(list_names(first), c.names) << c.name;
        EXPECT_EQ(complete, 1) << c.name;
        free_blocks(first);
    }
}

TEST(LoadBlocks, AReadErrorMarksTheLoadIncomplete)
{
    std::FILE* write_only = std::fopen("/dev/null", "w");
    ASSERT_NE(write_only, nullptr);
    int complete = -1;
    EXPECT_EQ(load_blocks(write_only, &complete), nullptr);
    EXPECT_EQ(complete, 0);
    std::fclose(write_only);
}

TEST(LoadBlocks, FieldsALineDoesNotReachAreZero)
{
    block* first = load_bytes("SHORT 150\n");
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first->unit, "");
    EXPECT_EQ(integers_of(*first), ints({}));
    free_blocks(first);
}

TEST(WriteBlocks, WritesTheSpecifiedLineFormat)
{
    block* first = make_list({"MAIN", "MAIN"});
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
    EXPECT_EQ(save_bytes(first),
              "MAIN  1234.50 FEET 1 40 0 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\r\n"
              "MAIN   500.00 METER 0 25 3 0 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\r\n");
    free_blocks(first);
    EXPECT_EQ(save_bytes(nullptr), "");
}

TEST(WriteBlocks, RoundsTheLengthAsFormattedOutputDoes)
{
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
        block* first = make_block("X");
        first->length = c.length;
        std::strcpy(first->unit, "FEET");
        EXPECT_EQ(save_bytes(first), std::string("X ") + c.text + " FEET" + zeros27 + "\r\n") << c.length;
        free_blocks(first);
    }
}

TEST(WriteBlocks, FormatsEveryLengthExactlyAsPrintfWould)
{
    std::mt19937 random(2024);
    std::uniform_real_distribution<float> lengths(0.0F, 20000.0F);
    for (int i = 0; i < 100000; ++i) {
        float length = i < 50000 ? lengths(random) : static_cast<float>(random() % 2000000U) / 128.0F;
        block record{};
        std::strcpy(record.name, "X");
        std::strcpy(record.unit, "U");
        record.length = length;
        char expected[64];
        std::snprintf(expected, sizeof expected, "X %8.2f U", static_cast<double>(length));
        std::string line = save_bytes(&record);
        ASSERT_EQ(line.substr(0, std::strlen(expected)), expected) << length;
    }
}

TEST(WriteBlocks, KeepsEveryRecordOnItsOwnColumns)
{
    // A typed name may hold a tab or a Ctrl-Z, and a short line leaves texts
    // empty; none of them may shift the columns when the file is read back.
    block* first = make_list({"A\tB",
                              "C\x1a"
                              "D",
                              "", "E\vF"});
    for (block* r = first; r != nullptr; r = r->next) {
        r->length = 150;
        r->through_speed = 30;
    }
    std::strcpy(first->unit, "FEET");
    std::string saved = save_bytes(first);
    EXPECT_EQ(saved, "A_B   150.00 FEET 0 30" + zeros(25) + "\r\n" + "C_D   150.00 - 0 30" + zeros(25) +
                         "\r\n" + "-   150.00 - 0 30" + zeros(25) + "\r\n" + "E_F   150.00 - 0 30" +
                         zeros(25) + "\r\n");
    block* again = load_bytes(saved);
    EXPECT_EQ(list_names(again), (std::vector<std::string>{"A_B", "C_D", "-", "E_F"}));
    for (block* r = again; r != nullptr; r = r->next) {
        EXPECT_EQ(r->through_speed, 30) << r->name;
    }
    EXPECT_EQ(save_bytes(again), saved);
    free_blocks(first);
    free_blocks(again);
}

TEST(WriteBlocks, AFileItWroteReadsBackIntoTheSameList)
{
    std::string file = "YARD   123.46 METER 0 25 3 1 0 0 1 1 0 20 1 0 0 0 0 1 1 35 0 0 0 0 0 1 0 5 2\r\n"
                       "YARD 10000.00 FEET 1 60 0 0 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\r\n"
                       "YARD   100.00 FEET 1 5 0 0 0 1 0 1 1 60 0 1 1 60 0 1 1 60 0 1 1 60 0 1 1 60 0\r\n";
    block* first = load_bytes(file);
    EXPECT_EQ(save_bytes(first), file);
    free_blocks(first);
    // A hand-edited file settles to the program's own format after one save.
    block* edited = load_bytes("yard\t0x7b.0 m\t010 +5 3\n");
    std::string saved = save_bytes(edited);
    EXPECT_EQ(saved, "yard     0.00 x7b.0" + zeros27 + "\r\n"); // no hexadecimal reals
    block* again = load_bytes(saved);
    EXPECT_EQ(save_bytes(again), saved);
    free_blocks(edited);
    free_blocks(again);
}

class DataFileTest : public TempFolder {};

TEST_F(DataFileTest, AskFileNameJudgesTheFirstCharacter)
{
    struct {
        std::string input;
        const char* name; // null: input ended first
        int refusals;
    } cases[] = {
        {"\n", "RAILDATA.DAT ", 0},
        {"blocks.txt\n", "blocks.txt", 0},
        {"_x\n", "_x", 0},
        {"1.dat\n", "1.dat", 0},
        {"data file \n", "data file ", 0}, // taken as typed, blanks and all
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
        char buffer[128];
        char* result = nullptr;
        std::string output = converse(c.input, [&] { result = ask_file_name(buffer); });
        std::string expected = question;
        for (int i = 0; i < c.refusals; ++i) {
            expected += refusal + (c.name != nullptr ? question : "");
        }
        EXPECT_EQ(output, expected) << c.input;
        if (c.name == nullptr) {
            EXPECT_EQ(result, nullptr) << c.input;
        } else {
            EXPECT_EQ(result, buffer) << c.input;
            EXPECT_STREQ(buffer, c.name) << c.input;
        }
    }
}

TEST_F(DataFileTest, OpenDataFileCreatesOnlyAMissingFile)
{
    put_file("old.dat", "A 1\r\n");
    std::FILE* existing = nullptr;
    std::FILE* created = nullptr;
    std::FILE* by_default = nullptr;
    std::string output = converse("", [&] {
        existing = open_data_file("old.dat");
        created = open_data_file("new.dat");
        by_default = open_data_file(DEFAULT_FILE_NAME);
    });
    EXPECT_EQ(output, "");
    ASSERT_NE(existing, nullptr);
    ASSERT_NE(created, nullptr);
    ASSERT_NE(by_default, nullptr);
    EXPECT_EQ(file("old.dat"), "A 1\r\n");
    EXPECT_EQ(file("new.dat"), "");
    EXPECT_EQ(entries(), "RAILDATA.DAT new.dat old.dat"); // no trailing blank on disk
    int complete = 0;
    block* list = load_blocks(created, &complete);
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(complete, 1);
    block* old = load_blocks(existing, &complete);
    EXPECT_EQ(list_names(old), std::vector<std::string>{"A"});
    free_blocks(old);
    std::fclose(existing);
    std::fclose(created);
    std::fclose(by_default);
}

TEST_F(DataFileTest, OpenDataFileRefusesWhatItCannotReadOrCreate)
{
    std::filesystem::create_directory(folder / "folder");
    struct {
        const char* name;
        const char* message;
    } cases[] = {
        {"folder", "'folder' cannot be read: Is a directory."},
        {"missing/x.dat", "'missing/x.dat' cannot be created: No such file or directory."},
        {"folder/../folder/", "'folder/../folder/' cannot be read: Is a directory."},
    };
    for (const auto& c : cases) {
        std::FILE* stream = reinterpret_cast<std::FILE*>(1);
        std::string output = converse("\n", [&] { stream = open_data_file(c.name); });
        EXPECT_EQ(stream, nullptr) << c.name;
        EXPECT_EQ(output, std::string("\n\aError: The data file ") + c.message +
                              "\n\nPlease press the Enter key to continue..\n")
            << c.name;
    }
    EXPECT_EQ(entries(), "folder");
}

TEST_F(DataFileTest, OpenDataFileNeverSendsControlCharactersToTheTerminal)
{
    std::string output = converse("\n", [&] { EXPECT_EQ(open_data_file("no\x1b[2J/x"), nullptr); });
    EXPECT_EQ(output.find('\x1b'), std::string::npos) << output;
}

TEST_F(DataFileTest, SaveBlocksReplacesTheFileAndKeepsItsPermissions)
{
    put_file("layout.dat", "OLD 1\r\n");
    chmod("layout.dat", 0640);
    std::FILE* stream = std::fopen("layout.dat", "r");
    block* list = make_list({"NEW"});
    int saved = 0;
    std::string output = converse("", [&] { saved = save_blocks("layout.dat", stream, list); });
    EXPECT_EQ(saved, 1);
    EXPECT_EQ(output, "");
    EXPECT_EQ(file("layout.dat"), "NEW     0.00 -" + zeros26 + " 0\r\n");
    struct stat info {};
    ASSERT_EQ(stat("layout.dat", &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640U);
    EXPECT_EQ(entries(), "layout.dat");
    free_blocks(list);
}

TEST_F(DataFileTest, SaveBlocksWritesThroughASymbolicLink)
{
    std::filesystem::create_directory(folder / "real");
    put_file("real/target.dat", "OLD 1\r\n");
    std::filesystem::create_symlink("real/target.dat", folder / "link.dat");
    int saved = 0;
    converse("", [&] { saved = save_blocks("link.dat", nullptr, nullptr); });
    EXPECT_EQ(saved, 1);
    EXPECT_TRUE(std::filesystem::is_symlink(folder / "link.dat"));
    EXPECT_EQ(file("real/target.dat"), "");
    EXPECT_EQ(entries(), "link.dat real");
}

TEST_F(DataFileTest, AFailedSaveLeavesTheOldFileAndNoNewOne)
{
    // A folder in the file's place cannot be renamed over: the save must
    // fail cleanly after writing its new file.
    std::filesystem::create_directories(folder / "layout.dat" / "inside");
    block* list = make_list({"NEW"});
    int saved = 1;
    std::string output = converse("", [&] { saved = save_blocks("layout.dat", nullptr, list); });
    EXPECT_EQ(saved, 0);
    EXPECT_EQ(output, "\n\aError: The data file 'layout.dat' could not be saved: Is a directory. "
                      "The file is left as it was.\n");
    EXPECT_EQ(entries(), "layout.dat");
    EXPECT_TRUE(std::filesystem::is_directory(folder / "layout.dat" / "inside"));
    output = converse("", [&] { saved = save_blocks("gone/layout.dat", nullptr, list); });
    EXPECT_EQ(saved, 0);
    EXPECT_EQ(output, "\n\aError: The data file 'gone/layout.dat' could not be saved: No such file or "
                      "directory. The file is left as it was.\n");
    free_blocks(list);
}
