/*
 * Checks the exchange services by turning data files into CSV, TSV and JSON and back, comparing
 * whole texts byte for byte. Most tests load a data file text into a list of blocks in a
 * test_pool, export it, perhaps alter the text, and import it again through the helpers below,
 * which return either the saved data file or a refusal mark with its faults. Imports run in two
 * readings: one keeps values as held, the other applies the rules for typed input. Smaller tests
 * cover the CSV reader, the guard against spreadsheet formulas, the choice of format and the
 * spelling suggestions.
 */
#include "services/exchange.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "services/csv.h"
#include "support/console.h"
#include "support/lists.h"
#include "support/memory_file.h"
#include "support/transcripts.h"
#include "text/convert.h"

using namespace std::string_literals;

namespace {

// Every kind of value a file can hold: both signals and units, all four
// parts, every side track, the 16-bit limits, odd lengths and names that
// need quoting in CSV or are not ASCII.
const std::string every_kind =
    "MAIN  1234.50 FEET 1 40 0 1 1 1 1 1 1 40 0 1 0 25 3 1 1 60 0 1 0 5 1 1 0 10 2\r\n"
    "MAIN   500.00 METER 0 25 3 0 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\r\n"
    "MAIN 10000.00 FEET 0 5 1 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\r\n"
    "MAIN   100.00 METER 0 60 2 0 0 0 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\r\n"
    "MAIN   100.12 METER 1 30 0 0 0 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\r\n"
    "A,B\"C     0.00 - 32767 -32768 -1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\r\n"
    "\xc9T\xc9 339999995214436424907732413799364296704.00 FEET 1 30 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 "
    "0 0 0 0 0\r\n";

// This header has 30 columns and no role, so rows put under it go straight from name to length;
// the header that exports write has role in second place. It ends in CR LF: tests append rows to
// it directly, and cut its last two characters to add one more column.
const std::string& header = csv_header;

// Imports `text` and returns the data file it makes, or "<refused>", with
// the faults, a line each, in `errors`.
std::string import_as(const std::string& text, import_format format, field_reading reading,
                      std::string* errors = nullptr, import_encoding encoding = import_encoding::GUESSED)
{
    // The blocks come from this pool, so the list is turned into a string before the function
    // returns and the pool goes.
    test_pool pool;
    block* first = nullptr;
    std::vector<std::string> faults;
    bool sound = import_records(text, format, reading, "in.csv", &pool, &first, &faults, encoding);
    if (errors != nullptr) {
        // Emptied before it is filled, so that a test can pass one string to several imports, and
        // an import without faults leaves it empty rather than holding the faults of the last one.
        errors->clear();
        for (const std::string& fault : faults) {
            *errors += fault + "\n";
        }
    }
    // Every import made through these helpers checks this rule as well: the result is true exactly
    // when no fault was reported.
    EXPECT_EQ(sound, faults.empty());
    // The mark keeps a refusal apart from an import of no records, which gives an empty string.
    return sound ? save_bytes(first) : "<refused>";
}

// The same for a CSV (or, with `json`, a JSON) text, as a person types.
std::string import_text(const std::string& text, bool json, std::string* errors = nullptr)
{
    // The typed reading turns 'yard' into YARD and 'F' into FEET, but refuses what breaks a rule,
    // such as a length of 50 or a name used by two blocks.
    return import_as(text, json ? import_format::JSON : import_format::CSV, field_reading::TYPED, errors);
}

// The same with every value kept as held.
std::string import_held(const std::string& text, bool json, std::string* errors = nullptr)
{
    // The held reading takes values that the typed one refuses, such as a length of 0, a unit of
    // '-' or a signal of 32767, so tests that expect an odd data file back unchanged need this
    // one.
    return import_as(text, json ? import_format::JSON : import_format::CSV, field_reading::AS_HELD, errors);
}

} // namespace

// The role is no field of the data file but is worked out from the blocks. The first MAIN sets all
// four side flags, and the four MAIN lines after it come out as left, right, top and bottom. Each
// of those parts has only the flag of the opposite side set: the left part has right_part 1,
// pointing back at its block.
TEST(Export, WritesCsvByteForByte)
{
    test_pool pool;
    block* list = load_bytes(&pool, every_kind);
    std::string csv = export_csv(list);
    // Texts are quoted and numbers are not. The unit '-' gets an apostrophe in front, as a
    // spreadsheet could take it for the start of a formula, and the Latin-1 byte C9 becomes the
    // two UTF-8 bytes C3 89.
    EXPECT_EQ(
        csv,
        export_header +
            "\"MAIN\",\"\",1234.50,\"FEET\",1,40,0,1,1,1,1,1,1,40,0,1,0,25,3,1,1,60,0,1,0,5,1,1,0,10,2\r\n"
            "\"MAIN\",\"left\",500.00,\"METER\",0,25,3,0,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0\r\n"
            "\"MAIN\",\"right\",10000.00,\"FEET\",0,5,1,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0\r\n"
            "\"MAIN\",\"top\",100.00,\"METER\",0,60,2,0,0,0,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0\r\n"
            "\"MAIN\",\"bottom\",100.12,\"METER\",1,30,0,0,0,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0\r\n"
            "\"A,B\"\"C\",\"\",0.00,\"'-\",32767,-32768,-1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0"
            "\r\n"
            "\"\xc3\x89T\xc3\x89\",\"\",339999995214436424907732413799364296704.00,\"FEET\",1,30,0,0,0,0,0,0,"
            "0,"
            "0,0,0,0,0,0,0,0,"
            "0,0,0,0,0,0,0,0,0,0\r\n");
}

TEST(Export, WritesJsonWithNumbersAsNumbers)
{
    test_pool pool;
    block* list = load_bytes(&pool, every_kind);
    std::string json = export_json(list);
    // Searching backwards from position 0 can match only at the very start, so a result of 0 means
    // that the text begins with this. The same idiom tests prefixes throughout these tests.
    EXPECT_EQ(
        json.rfind(
            "[\n  {\"name\":\"MAIN\",\"role\":\"\",\"length\":1234.5,\"unit\":\"FEET\",\"through_signal\":1,",
            0),
        0U)
        << json;
    // JSON needs no guard against formulas, so the unit is a plain '-' here where CSV has an
    // apostrophe before it. A length of zero still shows its decimal point.
    EXPECT_NE(
        json.find(
            "{\"name\":\"A,B\\\"C\",\"role\":\"\",\"length\":0.0,\"unit\":\"-\",\"through_signal\":32767,"
            "\"through_speed\":-32768,"),
        std::string::npos)
        << json;
    EXPECT_NE(json.find("{\"name\":\"MAIN\",\"role\":\"left\",\"length\":500.0,"), std::string::npos);
    EXPECT_NE(json.find("\"length\":100.12,"), std::string::npos);
    EXPECT_NE(json.find("{\"name\":\"\xc3\x89T\xc3\x89\""), std::string::npos); // Latin-1 as UTF-8
    EXPECT_EQ(json.substr(json.size() - 4), "}\n]\n"s);
    // A null list is the empty list, and gives an array on one line instead of the usual one row
    // to a line.
    EXPECT_EQ(export_json(nullptr), "[]\n");
}

// An export hands its text on in pieces that end at a row's end, the same
// bytes as the whole text, and stops at once when its reader has gone.
TEST(Export, HandsItsTextOnInPiecesAndStopsWhenTold)
{
    // 3000 copies of seven lines make 21000 rows, enough for each form to be handed on in more
    // than one piece.
    std::string many;
    for (int copy = 0; copy < 3000; ++copy) {
        many += every_kind;
    }
    test_pool pool;
    block* list = load_bytes(&pool, many);
    using piecewise = std::function<bool(const text_sink&)>;
    // For each form, the call that returns the whole text and the call that hands it to a sink
    // must get the same options, or the comparison of the joined pieces with the whole would fail
    // for no fault of the export.
    const struct {
        const char* form;
        std::string whole;
        piecewise write;
        const char* row_end;
    } forms[] = {
        {"CSV", export_csv(list, ';', true),
         [&](const text_sink& s) { return export_csv(list, s, ';', true); }, "\r\n"},
        {"TSV", export_tsv(list), [&](const text_sink& s) { return export_tsv(list, s); }, "\n"},
        {"JSON", export_json(list), [&](const text_sink& s) { return export_json(list, s); }, "}"},
    };
    for (const auto& f : forms) {
        std::vector<std::string> pieces;
        EXPECT_TRUE(f.write([&](const std::string& piece) {
            pieces.push_back(piece);
            return true;
        }));
        // With a single piece the checks below would show nothing: no piece would end in the
        // middle of the table, and a refused writer would have nothing left to send.
        ASSERT_GT(pieces.size(), 1U) << f.form;
        std::string joined;
        for (const std::string& piece : pieces) {
            // The last piece is told by its address, so the loop must go over references and not
            // copies. A JSON piece that is not the last ends at the closing brace of an object,
            // which leaves the comma to the next piece; the last piece of each form ends with a
            // line feed.
            const char* end = &piece == &pieces.back() ? "\n" : f.row_end;
            EXPECT_EQ(piece.substr(piece.size() - std::strlen(end)), end) << f.form;
            joined += piece;
        }
        EXPECT_EQ(joined, f.whole) << f.form;
        int asked = 0;
        // The sink refuses the first piece, since 1 > 1 is false, but would accept a second. A
        // writer that went on after the refusal would therefore raise the count to 2 or more, and
        // the next check would catch it.
        EXPECT_FALSE(f.write([&](const std::string&) { return ++asked > 1; })) << f.form;
        EXPECT_EQ(asked, 1) << f.form;
    }
}

TEST(Import, ALargeJsonArrayReadInPiecesGivesWhatItsCsvGives)
{
    // Several megabytes of JSON, read in pieces where this process has processors for them.
    std::string many;
    // 1000 copies of seven lines give 7000 records, the number that the fault of the last element
    // must carry below.
    for (int i = 0; i < 1000; ++i) {
        many += every_kind;
    }
    test_pool pool;
    block* list = load_bytes(&pool, many);
    std::string json = export_json(list);
    // Three times 2 to the 20th is 3145728 bytes. If the exported text shrank below that, the test
    // would no longer be sure to cover a large input, so it stops here.
    ASSERT_GT(json.size(), std::size_t{3} << 20);
    // Only the held reading can take this table: the copies repeat the name MAIN for a thousand
    // blocks, which the typed reading refuses.
    std::string from_json = import_held(json, true);
    // The texts are compared inside EXPECT_TRUE because EXPECT_EQ would print both of them,
    // megabytes long, when they differ.
    EXPECT_TRUE(from_json == many) << "the records exported come back in their order";
    EXPECT_TRUE(from_json == import_held(export_csv(list), false));
    // A fault in the last piece is said with its element's number.
    std::string errors;
    std::string last = json;
    // Searching from the end finds the key in the last object. The pattern includes the colon, but
    // only the six characters of the quoted key are replaced, so the colon stays and the JSON
    // remains valid.
    last.replace(last.rfind("\"unit\":"), 6, "\"units\"");
    EXPECT_TRUE(import_held(last, true, &errors) == "<refused>");
    // JSON rows count from 1 with no header before them, so the last of 7000 elements is row 7000.
    // Only the start of the message is compared, as a spelling suggestion may follow it.
    EXPECT_EQ(errors.rfind("in.csv:7000: units: is no column", 0), 0U) << errors;
}

TEST(Import, GivesBackTheSameDataFileByteForByte)
{
    test_pool pool;
    block* list = load_bytes(&pool, every_kind);
    std::string csv = export_csv(list);
    std::string json = export_json(list);
    // The line holding a length of 0, the unit '-' and a signal of 32767 passes only because
    // values are read as held. This also shows that import takes the guard's apostrophe off the
    // unit again.
    EXPECT_EQ(import_held(csv, false), every_kind);
    EXPECT_EQ(import_held(json, true), every_kind);
    // Parted by semicolons, with decimal commas, as spreadsheets write CSV where the comma is the decimal
    // mark.
    std::string semicolons = export_csv(list, ';');
    EXPECT_EQ(semicolons.rfind("name;role;length;unit;", 0), 0U) << semicolons;
    EXPECT_NE(semicolons.find("\"MAIN\";\"\";1234,50;\"FEET\";"), std::string::npos) << semicolons;
    EXPECT_EQ(import_held(semicolons, false), every_kind);
    // Tab-separated, as VisiData reads and writes it.
    std::string tabs = export_tsv(list);
    EXPECT_EQ(tabs.rfind("name\trole\tlength\tunit\t", 0), 0U) << tabs;
    EXPECT_EQ(import_as(tabs, import_format::TSV, field_reading::AS_HELD), every_kind);
    // A header without rows, or an empty array, is a valid table of no records and gives an empty
    // data file. An input with no text at all is refused instead, as a later test shows.
    EXPECT_EQ(import_held(header, false), "");
    EXPECT_EQ(import_held("[]", true), "");
    EXPECT_EQ(import_text(header, false), "");
    EXPECT_EQ(import_text("[]", true), "");
}

// A CSV as Calc writes it under a German locale: semicolons, decimal
// commas, names unquoted; a comma CSV that holds a semicolon in a cell is
// still a comma CSV.
TEST(Import, ReadsACsvPartedBySemicolonsWithDecimalCommas)
{
    // Each row writes five cells itself, from name to speed, and these 25 zeros fill it up to the
    // 30 columns of the header.
    const std::string zeros = " 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\r\n";
    const std::string cells = ";0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0\n";
    // The header is cut before its CR so that it ends in a line feed alone, like the rows below.
    // Changing all its commas is harmless, because no column name contains one.
    std::string head = header.substr(0, header.find("\r"));
    std::replace(head.begin(), head.end(), ',', ';');
    // The cells are read as typed: 1234,5 becomes 1234.50, Feet becomes FEET and CTC becomes 1. In
    // the data file the length is padded to eight places after one blank, so 1234.50 has two
    // blanks before it and 150.00 has three.
    EXPECT_EQ(import_text(head + "\nMAIN;1234,5;FEET;1;40" + cells + "YARD;150;Feet;CTC;15" + cells, false),
              "MAIN  1234.50 FEET 1 40" + zeros + "YARD   150.00 FEET 1 15" + zeros);
    std::string errors;
    // One comma is a decimal mark, but a second one makes the cell no number; commas are not
    // dropped as thousands marks. The fault quotes the cell as it was typed.
    EXPECT_EQ(import_text(head + "\nMAIN;12,34,5;FEET;1;40" + cells, false, &errors), "<refused>");
    EXPECT_EQ(errors, "in.csv:2: length: '12,34,5' is not a number\n");
    std::string commas =
        header + "\"A;B\",150,FEET,1,30,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0\r\n";
    EXPECT_EQ(import_held(commas, false),
              "A;B   150.00 FEET 1 30 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\r\n");
}

// The guard puts one apostrophe before a text that starts with =, +, -, @ or a tab, and also
// before one that has such a character after leading apostrophes. Without that second rule, '=1
// and =1 would both be written as '=1 and could not be told apart on the way back. Apostrophes
// before anything else, as in 'abc, are left alone in both directions.
TEST(Csv, TheGuardAgainstFormulasIsReversible)
{
    struct {
        const char* text;
        const char* guarded;
    } cases[] = {
        {"=1+1", "'=1+1"}, {"+1", "'+1"},          {"-", "'-"},       {"@SUM", "'@SUM"},
        {"\tA", "'\tA"},   {"'=1", "''=1"},        {"''-x", "'''-x"}, {"'abc", "'abc"},
        {"'", "'"},        {"''", "''"},           {"a=b", "a=b"},    {"", ""},
        {"007", "007"},    {"O\"NEIL", "O\"NEIL"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(spreadsheet_guard(c.text), c.guarded) << c.text;
        EXPECT_EQ(spreadsheet_unguard(c.guarded), c.text) << c.text;
    }
}

TEST(Import, ReadsCsvAsUtf8OrAsLatin1)
{
    // The name is put between quotes as it is, so the names used here must not contain a quote
    // themselves.
    auto one_row = [](const std::string& name) {
        return header + "\"" + name +
               "\",150,FEET,1,30,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0\r\n";
    };
    auto line = [](const std::string& name) {
        return name + "   150.00 FEET 1 30 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\r\n";
    };
    // UTF-8: each character one byte; an 11-character name with an accent fits.
    EXPECT_EQ(import_text(one_row("CAF\xc3\xa9"), false), line("CAF\xe9"));
    // The limit of 11 counts characters after conversion: this name is 12 bytes of UTF-8, but 11
    // bytes in the data file.
    EXPECT_EQ(import_text(one_row("ABCDEFGHIJ\xc3\xa9"), false), line("ABCDEFGHIJ\xe9"));
    // A byte-order mark is skipped.
    EXPECT_EQ(import_text("\xef\xbb\xbf" + one_row("CAF\xc3\xa9"), false), line("CAF\xe9"));
    // Not UTF-8: the bytes as they are, as older exports wrote them.
    EXPECT_EQ(import_text(one_row("CAF\xe9"), false), line("CAF\xe9"));
    // The guard is taken off.
    EXPECT_EQ(import_text(one_row("'=1+1"), false), line("=1+1"));
    std::string errors;
    EXPECT_EQ(import_text(one_row("\xe2\x82\xac"), false, &errors), "<refused>");
    EXPECT_EQ(errors, "in.csv:2: name: holds a character beyond Latin-1\n");
    // Four bytes of UTF-8 are one character too, so the text is UTF-8 and the name is refused.
    EXPECT_EQ(import_text(one_row("\xf0\x9f\x9a\x82"), false, &errors), "<refused>");
    EXPECT_EQ(errors, "in.csv:2: name: holds a character beyond Latin-1\n");
    // UTF-8 in one row and a Latin-1 byte in another: never guessed, the stray byte named; said, either is
    // read as told.
    const std::string mixed = one_row("B\xc3\xa9") + one_row("X\xe9").substr(header.size());
    // The same bytes are read under each encoding. Guessing is refused with a hint at the option,
    // UTF-8 is refused without the hint, and Latin-1 takes every byte as one character, so the two
    // bytes C3 A9 stay two characters.
    const struct {
        import_encoding encoding;
        std::string made;
        std::string errors;
    } cases[] = {
        {import_encoding::GUESSED, "<refused>",
         "in.csv:3: name: holds the byte 0xE9, which is no UTF-8, though the table holds UTF-8 elsewhere "
         "(--encoding latin1 or utf8 says which it is)\n"},
        {import_encoding::UTF8, "<refused>", "in.csv:3: name: holds the byte 0xE9, which is no UTF-8\n"},
        {import_encoding::LATIN1, line("B\xc3\xa9") + line("X\xe9"), ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(import_as(mixed, import_format::CSV, field_reading::TYPED, &errors, c.encoding), c.made);
        EXPECT_EQ(errors, c.errors);
    }
    // Told UTF-8, a table of Latin-1 alone is refused too; told Latin-1, UTF-8 alone is read byte by byte.
    EXPECT_EQ(import_as(one_row("CAF\xe9"), import_format::CSV, field_reading::TYPED, &errors,
                        import_encoding::UTF8),
              "<refused>");
    // The name comes back with both bytes, five characters instead of four: a stated encoding is
    // followed even where the bytes would pass as UTF-8.
    EXPECT_EQ(import_as(one_row("CAF\xc3\xa9"), import_format::CSV, field_reading::TYPED, &errors,
                        import_encoding::LATIN1),
              line("CAF\xc3\xa9"));
}

TEST(Import, TakesTheColumnsInAnyOrderAndLoneLineFeeds)
{
    std::string reordered = "unit,name";
    std::string row = "METER,YARD";
    // Name is field 0 and unit is field 2, and both already stand at the front, so the loop starts
    // at 1 and leaves out 2. Field 1 is the length and gets a real value.
    for (int field = 1; field < 30; ++field) {
        if (field == 2) {
            continue;
        }
        reordered += std::string(",") + field_name(field);
        row += field == 1 ? ",150.5" : ",0";
    }
    // The zeros leave a speed of 0 and no direction under ABS, which the typed rules refuse, so
    // the row is read as held.
    EXPECT_EQ(import_held(reordered + "\n" + row + "\n", false),
              "YARD   150.50 METER 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\r\n");
}

// `count` fields of 0 for a CSV row, each after a comma.
static std::string zeros_csv(int count)
{
    // The count must bring a row to the 30 columns of the header: a row that writes seven cells
    // itself needs 23 more. With a wrong count the row would be refused for its number of fields,
    // and not for the fault under test.
    std::string zeros;
    for (int i = 0; i < count; ++i) {
        zeros += ",0";
    }
    return zeros;
}

// Each case compares the complete fault text, so it also fails when an extra fault appears. Rows
// count from 1 with the header as row 1, which puts the first record in row 2.
TEST(Import, ReportsEveryRefusedValueWithItsRowAndColumn)
{
    // A sound row placed before a bad one, which moves the expected fault from row 2 to row 3.
    const std::string good = "A,150.00,FEET,1,30,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0\r\n";
    auto row = [](const std::string& name, const std::string& length, const std::string& unit,
                  const std::string& first_integer) {
        return name + "," + length + "," + unit + "," + first_integer +
               ",30,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0\r\n";
    };
    const field_reading typed = field_reading::TYPED;
    const field_reading held = field_reading::AS_HELD;
    // The same cell can fail differently in the two readings: a signal of 32768 is beyond 16 bits
    // when held, but none of the known codes when typed. Faults of one row are all collected, in
    // column order. Quoted cells are made fit for a terminal, with control characters shown as
    // question marks and a very long cell cut after 40 characters.
    struct {
        const char* name;
        std::string text;
        field_reading reading;
        std::string errors;
    } cases[] = {
        {"an empty name", header + good + row("", "150", "FEET", "1"), held, "in.csv:3: name: '' is empty\n"},
        {"a name with white space", header + row("A B", "150", "FEET", "1"), held,
         "in.csv:2: name: 'A B' holds white space\n"},
        {"a name of two words, typed", header + row("A B", "150", "FEET", "1"), typed,
         "in.csv:2: name: 'A B' is not one word\n"},
        {"a name that would drive a terminal, typed", header + row("\"A\x1b]2;x\x07\"", "150", "FEET", "1"),
         typed, "in.csv:2: name: 'A?]2;x?' holds a control character\n"},
        {"a name too long", header + row("ABCDEFGHIJKL", "150", "FEET", "1"), held,
         "in.csv:2: name: 'ABCDEFGHIJKL' is longer than 11 characters\n"},
        {"a unit too long", header + row("A", "150", "KILOMETER", "1"), held,
         "in.csv:2: unit: 'KILOMETER' is longer than 7 characters\n"},
        {"a unit that is none, typed", header + row("A", "150", "yards", "1"), typed,
         "in.csv:2: unit: 'yards' is neither FEET nor METER\n"},
        {"a unit with white space", header + row("A", "150", "FE\tET", "1"), held,
         "in.csv:2: unit: 'FE\tET' holds white space\n"},
        {"an integer that is none", header + row("A", "150", "FEET", "1.5"), held,
         "in.csv:2: through_signal: '1.5' is not CTC, ABS, 1 or 0\n"},
        {"an integer beyond 16 bits", header + row("A", "150", "FEET", "32768"), held,
         "in.csv:2: through_signal: '32768' does not fit 16 bits\n"},
        {"a signal beyond its codes, typed", header + row("A", "150", "FEET", "32768"), typed,
         "in.csv:2: through_signal: '32768' is not CTC, ABS, 1 or 0\n"},
        {"a length that is no number", header + row("A", "long", "FEET", "1"), held,
         "in.csv:2: length: 'long' is not a number\n"},
        {"a length beyond single precision", header + row("A", "1e39", "FEET", "1"), held,
         "in.csv:2: length: '1e39' is not a number\n"},
        {"a length outside its rule, typed", header + row("A", "50", "FEET", "1"), typed,
         "in.csv:2: length: '50' is outside 100 to 10000\n"},
        {"a left part flagged with no part of the name",
         header + "A,150,FEET,1,30,0,1" + zeros_csv(23) + "\r\n", typed,
         "in.csv:2: left_part: '1' is set, but no structure part of that name follows\n"},
        {"several faults", header + row("", "x", "FEET", "y"), held,
         "in.csv:2: name: '' is empty\nin.csv:2: length: 'x' is not a number\n"
         "in.csv:2: through_signal: 'y' is not CTC, ABS, 1 or 0\n"},
        {"a short row", header + "A,150\r\n", held, "in.csv:2: row: has 2 fields where the header has 30\n"},
        {"a header without the columns a record needs", "name,cross_exists\r\n", held,
         "in.csv:1: header: the column 'length' is missing\nin.csv:1: header: the column 'unit' is missing\n"
         "in.csv:1: header: the column 'through_signal' is missing\n"
         "in.csv:1: header: the column 'through_speed' is missing\n"},
        {"an unknown column", header.substr(0, header.size() - 2) + ",colour\r\n", held,
         "in.csv:1: header: 'colour' is no column of a data file\n"},
        {"a column misspelt", header.substr(0, header.size() - 2) + ",rol\r\n", held,
         "in.csv:1: header: 'rol' is no column of a data file (did you mean 'role'?)\n"},
        {"a huge header is quoted cut",
         header.substr(0, header.size() - 2) + "," + std::string(100000, 'x') + "\r\n", held,
         "in.csv:1: header: '" + std::string(40, 'x') + "'... (cut) is no column of a data file\n"},
        {"a quote left open", header + "\"A,150", held, "in.csv:2: row: a quoted field is not closed\n"},
        {"a quote left open in the header", "\"name,length\r\n", held,
         "in.csv:1: header: a quoted field is not closed\n"},
        {"an empty input", "", held, "in.csv:1: header: the input is empty\n"},
    };
    for (const auto& c : cases) {
        std::string errors;
        EXPECT_EQ(import_as(c.text, import_format::CSV, c.reading, &errors), "<refused>") << c.name;
        EXPECT_EQ(errors, c.errors) << c.name;
    }
}

// What a CTC or absent track leaves over in a spreadsheet's row (a
// direction kept when the signal became CTC, the values of a track switched
// off) is cleared as `set` clears it, with one warning a row; a value that
// breaks a rule otherwise is still refused.
TEST(Import, ClearsWhatACtcOrAbsentTrackLeavesOverWithAWarning)
{
    // This calls import_records directly because the helpers above do not hand out warnings.
    test_pool pool;
    block* first = nullptr;
    std::vector<std::string> faults;
    std::vector<std::string> warnings;
    // Row A is CTC with a direction of 2, and has cross values 1, 25 and 3 while its cross track
    // is switched off, so those four cells are cleared. Row B is ABS, where a direction belongs,
    // so its 2 stays and it gets no warning. The zeros bring both rows to 30 cells: 14 and 16,
    // then 6 and 24.
    std::string text = header + "A,150,FEET,CTC,30,2,0,0,0,0,0,1,25,3" + zeros_csv(16) + "\r\n" +
                       "B,150,FEET,ABS,30,2" + zeros_csv(24) + "\r\n";
    // The message is built only when the assertion fails, and a refused import has at least one
    // fault, so taking the first one is allowed there.
    ASSERT_TRUE(import_records(text, import_format::CSV, field_reading::TYPED, "in.csv", &pool, &first,
                               &faults, import_encoding::GUESSED, nullptr, &warnings))
        << faults.front();
    EXPECT_EQ(save_bytes(first),
              "A   150.00 FEET 1 30 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\r\n"
              "B   150.00 FEET 0 30 2 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\r\n");
    EXPECT_EQ(warnings,
              std::vector<std::string>{"in.csv:2: warning: through_direction, cross_signal, cross_speed, "
                                       "cross_direction cleared, as set clears what a CTC or absent track "
                                       "leaves over"});
    std::string errors;
    // Under ABS the direction is in use, so a bad one is no leftover to clear: 7 is a broken rule
    // and refuses the table.
    EXPECT_EQ(import_text(header + "A,150,FEET,ABS,30,7" + zeros_csv(24) + "\r\n", false, &errors),
              "<refused>");
    EXPECT_EQ(errors.rfind("in.csv:2: through_direction: '7' is outside 1 to 3", 0), 0U) << errors;
}

TEST(Import, ReportsRefusedJson)
{
    test_pool pool;
    block* list =
        load_bytes(&pool, "A   150.00 FEET 1 30 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\r\n");
    std::string json = export_json(list);
    // Replaces the first match in a copy of the text. If the pattern is not found, replace throws
    // std::out_of_range, so a case cannot quietly go on with unchanged JSON after the export's
    // wording changes.
    auto with_in = [](std::string text, const std::string& from, const std::string& to) {
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    auto with = [&](const std::string& from, const std::string& to) { return with_in(json, from, to); };
    // The object runs from the first opening brace to the first closing one, both included. This
    // holds because an exported record has no object inside it.
    const std::string row = json.substr(json.find('{'), json.find('}') + 1 - json.find('{'));
    // JSON has no header, so the first record is row 1, and faults of the whole input are also
    // given as row 1. A column that is absent is a fault of the row that lacks it, not of a
    // header. Integers too large for 64 bits are quoted digit for digit, so the message shows the
    // number as it was written.
    struct {
        const char* name;
        std::string text;
        std::string errors;
    } cases[] = {
        {"not JSON", "[{", "in.csv:1: input: is not valid JSON\n"},
        {"not an array", "{}", "in.csv:1: input: is not an array of objects\n"},
        {"not an object", "[1]", "in.csv:1: row: is not an object\n"},
        {"a name that is no string", with("\"A\"", "7"), "in.csv:1: name: is not a string\n"},
        {"a name that is a negative number", with("\"A\"", "-7"), "in.csv:1: name: is not a string\n"},
        {"a name that is a real number", with("\"A\"", "7.5"), "in.csv:1: name: is not a string\n"},
        {"a cell that is an object", with("\"through_speed\":30", "\"through_speed\":{\"a\":1,\"b\":[2]}"),
         "in.csv:1: through_speed: is not text or a number\n"},
        {"a cell that is an object, the row's later cells judged too",
         with("\"through_speed\":30", "\"through_speed\":{\"a\":{\"b\":1}},\"colour\":2"),
         "in.csv:1: through_speed: is not text or a number\nin.csv:1: colour: is no column of a data file\n"},
        {"a cell that is true or false", with("\"through_speed\":30", "\"through_speed\":true"),
         "in.csv:1: through_speed: is not text or a number\n"},
        {"an integer that is a real", with("\"through_speed\":30", "\"through_speed\":30.5"),
         "in.csv:1: through_speed: '30.5' is not an integer\n"},
        {"an integer beyond 16 bits", with("\"through_speed\":30", "\"through_speed\":-40000"),
         "in.csv:1: through_speed: '-40000' is outside 5 to 60\n"},
        {"a missing column", with("\"through_speed\":30,", ""), "in.csv:1: through_speed: is required\n"},
        {"an unknown column", with("\"through_speed\":30,", "\"through_speed\":30,\"colour\":1,"),
         "in.csv:1: colour: is no column of a data file\n"},
        {"a name of four bytes of UTF-8", with("\"A\"", "\"\xf0\x9f\x9a\x82\""),
         "in.csv:1: name: holds a character beyond Latin-1\n"},
        {"a name beyond Latin-1", with("\"A\"", "\"\xe2\x82\xac\""),
         "in.csv:1: name: holds a character beyond Latin-1\n"},
        {"the largest unsigned 64-bit integer",
         with("\"through_speed\":30", "\"through_speed\":18446744073709551615"),
         "in.csv:1: through_speed: '18446744073709551615' is outside 5 to 60\n"},
        {"an integer beyond 64 bits", with("\"through_speed\":30", "\"through_speed\":100000000000000000000"),
         "in.csv:1: through_speed: '100000000000000000000' is outside 5 to 60\n"},
        {"a key named twice", with("\"through_speed\":30,", "\"through_speed\":30,\"through_speed\":31,"),
         "in.csv:1: through_speed: is named twice\n"},
        {"a key that would drive the terminal",
         with("\"through_speed\":30,", "\"through_speed\":30,\"\\u001b]0;x\\u0007\\u009b2J\":1,"),
         "in.csv:1: ?]0;x??2J: is no column of a data file\n"},
        {"a signalling word that is none", with("\"through_signal\":1", "\"through_signal\":\"DCC\""),
         "in.csv:1: through_signal: 'DCC' is not CTC, ABS, 1 or 0\n"},
        {"a null in a cell", with("\"through_speed\":30", "\"through_speed\":null"),
         "in.csv:1: through_speed: is not text or a number\n"},
        // A row never takes the cells of the row before.
        {"a second row without a cell the first has",
         "[" + row + "," + with_in(row, "\"through_speed\":30,", "") + "]",
         "in.csv:2: through_speed: is required\n"},
    };
    for (const auto& c : cases) {
        std::string errors;
        EXPECT_EQ(import_text(c.text, true, &errors), "<refused>") << c.name;
        EXPECT_EQ(errors, c.errors) << c.name;
    }
}

// The reader returns 1 for a record, 0 at the end of the text and -1 for a fault. A quoted field
// may hold the separator, doubled quotes and line feeds, and a last line without a line end still
// counts as a record.
TEST(Csv, ReadsQuotedFieldsAndLineEnds)
{
    std::string text = "a,\"b,c\",\"d\"\"e\"\r\n\"multi\nline\",,x\nlast";
    csv_reader reader;
    csv_start(&reader, &text);
    std::vector<std::string> fields;
    std::string error;
    ASSERT_EQ(csv_next_record(&reader, &fields, &error), 1);
    EXPECT_EQ(fields, (std::vector<std::string>{"a", "b,c", "d\"e"}));
    ASSERT_EQ(csv_next_record(&reader, &fields, &error), 1);
    EXPECT_EQ(fields, (std::vector<std::string>{"multi\nline", "", "x"}));
    ASSERT_EQ(csv_next_record(&reader, &fields, &error), 1);
    EXPECT_EQ(fields, (std::vector<std::string>{"last"}));
    EXPECT_EQ(csv_next_record(&reader, &fields, &error), 0);
    std::string bad = "a\"b,c\r\nok\r\n";
    // Starting on another text also resets the record count: the check at the end expects 2
    // although three records were read before this.
    csv_start(&reader, &bad);
    EXPECT_EQ(csv_next_record(&reader, &fields, &error), -1);
    EXPECT_EQ(error, "a quote inside a field that is not quoted");
    ASSERT_EQ(csv_next_record(&reader, &fields, &error), 1); // it goes on at the next line
    EXPECT_EQ(fields, (std::vector<std::string>{"ok"}));
    // The faulty line counts as a record too, so the numbers in later messages still match the
    // rows of the table.
    EXPECT_EQ(reader.record, 2);
}

namespace {

// MAIN with a left and a bottom part, then YARD, as the menu program makes it.
const std::string sound_layout =
    "MAIN  1234.50 FEET 1 40 0 1 0 0 1 1 1 40 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\r\n"
    "MAIN   500.00 METER 0 25 3 0 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\r\n"
    "MAIN   300.00 FEET 1 30 0 0 0 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\r\n"
    "YARD   150.00 FEET 0 15 3 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\r\n";

// The rows of a CSV text after its header, in the order `order` gives.
std::string rows_reordered(const std::string& csv, const std::vector<int>& order)
{
    // Splits the text at each CR LF, so every row must end in one and no quoted cell may contain
    // one; anything after the last line end would be dropped.
    std::vector<std::string> rows;
    std::size_t at = csv.find("\r\n") + 2;
    for (std::size_t end = csv.find("\r\n", at); end != std::string::npos; end = csv.find("\r\n", at)) {
        rows.push_back(csv.substr(at, end + 2 - at));
        at = end + 2;
    }
    std::string out = csv.substr(0, csv.find("\r\n") + 2);
    // The numbers are positions in the table counted from 0 without the header, and are not
    // checked against its size. For the layout above, 3, 2, 1, 0 gives YARD, the bottom part, the
    // left part and then MAIN.
    for (int k : order) {
        out += rows[static_cast<std::size_t>(k)];
    }
    return out;
}

// The blocks of a data file, each with the lines of its parts, in order of
// their text: the layout, whatever order the blocks stand in.
std::vector<std::string> layout_of(const std::string& file)
{
    // Neighbouring lines of the same name form one group, and only the groups are sorted, never
    // the lines inside them. Two files thus compare equal when their blocks stand in another
    // order, but not when a part comes before its block or is separated from it.
    std::vector<std::string> groups;
    std::string previous;
    for (std::size_t at = 0, end = file.find("\r\n"); end != std::string::npos;
         at = end + 2, end = file.find("\r\n", at)) {
        std::string line = file.substr(at, end + 2 - at);
        std::string name = line.substr(0, line.find(' '));
        // The first line needs the test for an empty list, as a line with an empty name would
        // otherwise equal the initial value and there would be no group to add it to.
        if (groups.empty() || name != previous) {
            groups.emplace_back();
        }
        groups.back() += line;
        previous = name;
    }
    std::sort(groups.begin(), groups.end());
    return groups;
}

} // namespace

// The exported role and name of each row are what let import bring the parts back to their block
// once the rows are shuffled.
TEST(Import, PutsEachPartBehindItsBlockWhateverTheRowsOrder)
{
    test_pool pool;
    block* list = load_bytes(&pool, sound_layout);
    std::string csv = export_csv(list);
    std::string json = export_json(list);
    // A spreadsheet sorted by length, then by name backwards: the parts come apart from their block.
    for (const auto& order : std::vector<std::vector<int>>{{3, 2, 1, 0}, {1, 3, 0, 2}, {2, 0, 3, 1}}) {
        std::string sorted = rows_reordered(csv, order);
        EXPECT_EQ(layout_of(import_text(sorted, false)), layout_of(sound_layout)) << sorted;
        EXPECT_EQ(layout_of(import_held(sorted, false)), layout_of(sound_layout)) << sorted;
    }
    // JSON rows reversed.
    std::string reversed = "[";
    std::vector<std::string> objects;
    // Cutting at braces works here because the records are flat and none of the names in this
    // layout contains a brace.
    for (std::size_t at = json.find('{'); at != std::string::npos; at = json.find('{', at + 1)) {
        objects.push_back(json.substr(at, json.find('}', at) + 1 - at));
    }
    // The test lowers k before the body uses it, so with four objects it takes 3, 2, 1 and 0 and
    // stops without an unsigned index wrapping round. Object 0 comes last and is followed by the
    // closing bracket instead of a comma.
    for (std::size_t k = objects.size(); k-- > 0;) {
        reversed += objects[k] + (k > 0 ? "," : "]");
    }
    EXPECT_EQ(layout_of(import_text(reversed, true)), layout_of(sound_layout));
    // Rows in the order export wrote them stay as they are.
    EXPECT_EQ(import_text(csv, false), sound_layout);
}

TEST(Import, KeepsTheRowsOrderWhenItAlreadyMeansTheRoles)
{
    // A part that stands apart from its block, and a flag without its part: odd, but held as they are.
    const std::string odd = "MAIN  1234.50 FEET 1 40 0 1 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\r\n"
                            "YARD   150.00 FEET 0 15 3 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\r\n"
                            "MAIN   500.00 METER 0 25 3 0 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\r\n";
    test_pool pool;
    // MAIN sets both its left and its right flag, but one part follows, with YARD in between. The
    // export still calls that part left, and the replacement further down relies on finding that
    // word.
    std::string csv = export_csv(load_bytes(&pool, odd));
    EXPECT_EQ(import_held(csv, false), odd);
    std::string errors;
    // Typed, the right flag has no part.
    EXPECT_EQ(import_text(csv, false, &errors), "<refused>");
    EXPECT_EQ(errors,
              "in.csv:2: right_part: '1' disagrees with the rows: no right structure part of it is among "
              "the rows\n");
    // Sorted, the part goes behind its block again, the flag without a part held.
    EXPECT_EQ(layout_of(import_held(rows_reordered(csv, {2, 1, 0}), false)),
              layout_of("MAIN  1234.50 FEET 1 40 0 1 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\r\n"
                        "MAIN   500.00 METER 0 25 3 0 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\r\n"
                        "YARD   150.00 FEET 0 15 3 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\r\n"));
    // A role the flags held cannot give: a right part where the left flag comes first.
    std::string right = csv;
    // The last quoted left in the text is the role cell of the part. The fault is reported on row
    // 1, because it concerns how the roles fit together and no single cell.
    right.replace(right.rfind("\"left\""), 6, "\"right\"");
    EXPECT_EQ(import_held(right, false, &errors), "<refused>");
    EXPECT_NE(errors.find("in.csv:1: role: the roles cannot stand with the side flags as they are held"),
              std::string::npos)
        << errors;
}

TEST(Import, TakesWhatAPersonTypesAndRefusesWhatTheMenuCouldNeverMake)
{
    // Seven columns are enough: those left out are saved as 0. Role may stand last, and an empty
    // role means that the row is a block and not a part.
    const std::string columns = "name,length,unit,through_signal,through_speed,through_direction,role";
    // Side flags follow from the roles when their columns are absent: a part with role Top gives
    // its block top_part 1 and gets bottom_part 1 itself. When the flag columns are there, they
    // must agree with the rows, and each one that does not is a fault of its own. Names are
    // compared after they are made upper case, so spur and SPUR are one name.
    struct {
        const char* name;
        std::string text;
        std::string saved; // "<refused>" with `errors`
        std::string errors;
    } cases[] = {
        {"words as the forms take them", columns + "\r\nyard,150,feet,abs,30,left to right,\r\n",
         "YARD   150.00 FEET 0 30 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\r\n", ""},
        {"a part by its role, its flags set",
         columns + "\r\nspur,150,m,ctc,30,,\r\nSPUR,200,F,CTC,20,,Top\r\n",
         "SPUR   150.00 METER 1 30 0 0 0 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\r\n"
         "SPUR   200.00 FEET 1 20 0 0 0 0 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\r\n",
         ""},
        {"a part without its block", columns + "\r\nSPUR,200,F,CTC,20,,left\r\n", "<refused>",
         "in.csv:2: role: 'left' names a structure part of 'SPUR', but no block has that name\n"},
        {"two parts of one side",
         columns + "\r\nSPUR,150,F,CTC,30,,\r\nSPUR,200,F,CTC,20,,left\r\nSPUR,250,F,CTC,20,,left\r\n",
         "<refused>", "in.csv:4: role: 'left' is a second left structure part of 'SPUR'\n"},
        {"a part's flags that point elsewhere",
         "name,length,unit,through_signal,through_speed,left_part,right_part,role\r\nSPUR,150,F,CTC,30,1,0,"
         "\r\n"
         "SPUR,200,F,CTC,20,1,0,left\r\n",
         "<refused>",
         "in.csv:3: left_part: '1' disagrees with the rows: a left structure part points back at its block "
         "by "
         "right_part alone\nin.csv:3: right_part: '0' disagrees with the rows: a left structure part points "
         "back "
         "at its block by right_part alone\n"},
        {"a side flag that is no flag",
         "name,length,unit,through_signal,through_speed,bottom_part\r\nSPUR,150,F,CTC,30,2\r\n", "<refused>",
         "in.csv:2: bottom_part: '2' is not yes, no, 1 or 0\n"},
        {"a role that is none", columns + "\r\nSPUR,150,F,CTC,30,,middle\r\n", "<refused>",
         "in.csv:2: role: 'middle' is not empty, left, right, top or bottom\n"},
        {"a name used by two blocks", columns + "\r\nSPUR,150,F,CTC,30,,\r\nspur,200,F,CTC,20,,\r\n",
         "<refused>", "in.csv:3: name: 'SPUR' is in use (row 2)\n"},
        {"ABS without a direction column",
         "name,length,unit,through_signal,through_speed\r\nA,150,F,ABS,30\r\n", "<refused>",
         "in.csv:2: through_direction: is required under ABS\n"},
    };
    for (const auto& c : cases) {
        std::string errors;
        // For accepted tables this compares the saved data file, which shows both the values read
        // from words and the flags that were filled in.
        EXPECT_EQ(import_text(c.text, false, &errors), c.saved) << c.name;
        EXPECT_EQ(errors, c.errors) << c.name;
    }
}

TEST(Import, ReadsTabSeparatedTablesWithSomeOfTheColumns)
{
    const std::string tsv =
        "name\tlength\tunit\tthrough_signal\tthrough_speed\tcross_exists\tcross_signal\t"
        "cross_speed\r\nMAIN\t1234.5\tFEET\tCTC\t40\tyes\tCTC\t40\r\nYARD\t150\tFEET\t1\t15\t"
        "no\t0\t0\r\n";
    const std::string saved = "MAIN  1234.50 FEET 1 40 0 0 0 0 0 1 1 40 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\r\n"
                              "YARD   150.00 FEET 1 15 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\r\n";
    EXPECT_EQ(import_as(tsv, import_format::TSV, field_reading::TYPED), saved);
    // Lines ended by a line feed alone, as VisiData writes them, and no line end at the very end.
    std::string lf = tsv;
    // Only the CR is erased, which leaves the line feed at the same position, so the next search
    // can start there without skipping anything.
    for (std::size_t at = lf.find("\r\n"); at != std::string::npos; at = lf.find("\r\n", at)) {
        lf.erase(at, 1);
    }
    EXPECT_EQ(import_as(lf, import_format::TSV, field_reading::TYPED), saved);
    EXPECT_EQ(import_as(lf.substr(0, lf.size() - 1), import_format::TSV, field_reading::TYPED), saved);
    // A stated format wins, then the ending of the file name, then the text itself. The name
    // layout.tsv therefore decides for TSV although the text has commas, while layout.txt leaves
    // the choice to the text.
    EXPECT_EQ(import_format_of("", "layout.tsv", "name,length"), import_format::TSV);
    EXPECT_EQ(import_format_of("", "layout.txt", tsv), import_format::TSV);
    // The tab stands in the second line only, so it does not make this a TSV: the header line
    // decides.
    EXPECT_EQ(import_format_of("", "layout.txt", "name,length\r\n\tA"), import_format::CSV);
    // An opening bracket marks JSON even when a blank comes before it.
    EXPECT_EQ(import_format_of("", "-", " [{}]"), import_format::JSON);
    EXPECT_EQ(import_format_of("csv", "layout.tsv", tsv), import_format::CSV);
}

TEST(Export, EscapesEveryControlCharacterInJson)
{
    test_pool pool;
    // The name is nine characters long, within the limit of 11. JSON itself demands escapes only
    // below 0x20, but 0x7F and the Latin-1 control 0x9B are written as escapes too.
    block* list = load_bytes(
        &pool,
        "A\x1b]2;x\x07\x9b\x7f   150.00 FEET 1 30 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\r\n");
    std::string json = export_json(list);
    EXPECT_NE(json.find("\"name\":\"A\\u001b]2;x\\u0007\\u009b\\u007f\""), std::string::npos) << json;
    // Still lossless.
    EXPECT_EQ(import_held(json, true), save_bytes(list));
}

TEST(Import, SuggestsOnlyANameWithinAFewEdits)
{
    const std::vector<std::string> names = {"length", "through_speed", "role"};
    // The answer starts with a blank so that it can be put straight behind a message, and it is
    // empty when no name is near enough.
    EXPECT_EQ(did_you_mean("lenght", names), " (did you mean 'length'?)");
    // Case does not count. From thru to through takes three edits, the letters o, g and h put in,
    // which is within a third of the length.
    EXPECT_EQ(did_you_mean("THRU_SPEED", names), " (did you mean 'through_speed'?)");
    // Two letters are missing, more than a third of such a short word, so short words are allowed
    // two edits all the same. The single x in the next check is two edits away from both names as
    // well.
    EXPECT_EQ(did_you_mean("ro", names), " (did you mean 'role'?)");
    // Of two names as near, the first.
    EXPECT_EQ(did_you_mean("x", {"ab", "cd"}), " (did you mean 'ab'?)");
    // Contained in a name, but four edits away: no guess.
    EXPECT_EQ(did_you_mean("sp", {"zzzzsp"}), "");
    EXPECT_EQ(did_you_mean("colour", names), "");
    // Twelve characters, six of them wrong: too far to guess (a third of its length is the most).
    EXPECT_EQ(did_you_mean("abcdefXXXXXX", {"abcdefghijkl"}), "");
    EXPECT_EQ(did_you_mean("abcdefghiXXX", {"abcdefghijkl"}), " (did you mean 'abcdefghijkl'?)");
    EXPECT_EQ(did_you_mean(std::string(100, 'x'), names), "");
}
