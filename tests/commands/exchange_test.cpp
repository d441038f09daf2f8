/*
 * Takes track layouts out to CSV and JSON and back, and checks both the bytes written and the
 * words of each refusal. The round trip starts from a data file's bytes: load_bytes makes the
 * list, export_csv or export_json writes it, and import_text reads that and saves it as a data
 * file again, which must equal the start. Refusals go through the same import_text, which returns
 * a marker in place of a file and hands back what was printed on standard error. The last test
 * drives the CSV reader by itself, record by record.
 */
#include "commands/exchange.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "commands/csv.h"
#include "support/console.h"
#include "support/lists.h"
#include "support/memory_file.h"
#include "support/transcripts.h"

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

// The expected texts add rows straight after this, so it brings its own line end; the
// unknown-column case below cuts those two characters off.
const std::string& header = csv_header;

// Imports `text` and returns the data file it makes, or "<refused>", with
// what was said on standard error in `errors`.
std::string import_text(const std::string& text, bool json, std::string* errors = nullptr)
{
    test_pool pool;
    // GoogleTest allows one capture of standard error at a time, so it is ended right after the
    // import, before anything can return.
    testing::internal::CaptureStderr();
    block* first = nullptr;
    bool sound = import_records(text, json, "in.csv", &pool, &first);
    std::string said = testing::internal::GetCapturedStderr();
    // Callers that expect a sound import may leave `errors` out; what was printed is then dropped.
    if (errors != nullptr) {
        *errors = said;
    }
    // A sound import of no records gives an empty string, so a refusal needs a text of its own.
    // The list is saved here while its pool still exists.
    std::string saved = sound ? save_bytes(first) : "<refused>";
    return saved;
}

} // namespace

// Name and unit are quoted in every row and numbers are bare. A quote inside a name is doubled,
// the unit - gets an apostrophe in front, and the Latin-1 byte \xc9 becomes the two UTF-8 bytes
// \xc3\x89. The number -32768 also begins with a minus but takes no apostrophe, as the guard is
// for text.
TEST(Export, WritesCsvByteForByte)
{
    test_pool pool;
    block* list = load_bytes(&pool, every_kind);
    std::string csv = export_csv(list);
    EXPECT_EQ(
        csv,
        header +
            "\"MAIN\",1234.50,\"FEET\",1,40,0,1,1,1,1,1,1,40,0,1,0,25,3,1,1,60,0,1,0,5,1,1,0,10,2\r\n"
            "\"MAIN\",500.00,\"METER\",0,25,3,0,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0\r\n"
            "\"MAIN\",10000.00,\"FEET\",0,5,1,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0\r\n"
            "\"MAIN\",100.00,\"METER\",0,60,2,0,0,0,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0\r\n"
            "\"MAIN\",100.12,\"METER\",1,30,0,0,0,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0\r\n"
            "\"A,B\"\"C\",0.00,\"'-\",32767,-32768,-1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0\r\n"
            "\"\xc3\x89T\xc3\x89\",339999995214436424907732413799364296704.00,\"FEET\",1,30,0,0,0,0,0,0,0,0,"
            "0,0,0,0,0,0,0,"
            "0,0,0,0,0,0,0,0,0,0\r\n");
}

TEST(Export, WritesJsonWithNumbersAsNumbers)
{
    test_pool pool;
    block* list = load_bytes(&pool, every_kind);
    std::string json = export_json(list);
    // Lengths drop needless zeros, 1234.50 becoming 1234.5, while 0.0 keeps its point and so still
    // reads as a real number.
    EXPECT_EQ(
        json.rfind("[\n  {\"name\":\"MAIN\",\"length\":1234.5,\"unit\":\"FEET\",\"through_signal\":1,", 0),
        0U)
        << json;
    // JSON escapes the quote with a backslash and leaves the unit - as it is: the apostrophe
    // belongs to CSV alone.
    EXPECT_NE(json.find("{\"name\":\"A,B\\\"C\",\"length\":0.0,\"unit\":\"-\",\"through_signal\":32767,"
                        "\"through_speed\":-32768,"),
              std::string::npos)
        << json;
    // 100.12 has no exact value in single precision; widened to double and printed in full it
    // would begin 100.1200027, so this checks that the short form is written.
    EXPECT_NE(json.find("\"length\":100.12,"), std::string::npos);
    EXPECT_NE(json.find("{\"name\":\"\xc3\x89T\xc3\x89\""), std::string::npos); // Latin-1 as UTF-8
    EXPECT_EQ(json.substr(json.size() - 4), "}\n]\n"s);
    // A null list is a layout of no records and still gives a valid, empty array.
    EXPECT_EQ(export_json(nullptr), "[]\n");
}

TEST(Import, GivesBackTheSameDataFileByteForByte)
{
    test_pool pool;
    block* list = load_bytes(&pool, every_kind);
    std::string csv = export_csv(list);
    std::string json = export_json(list);
    // Byte equality also proves that the apostrophe before the unit - is taken off again, that the
    // accents return to one byte each and that the 39-digit length survives.
    EXPECT_EQ(import_text(csv, false), every_kind);
    EXPECT_EQ(import_text(json, true), every_kind);
    // A header without rows is sound input, unlike the wholly empty input refused further down.
    EXPECT_EQ(import_text(header, false), "");
    EXPECT_EQ(import_text("[]", true), "");
}

// One apostrophe goes before text that begins with =, +, -, @ or a tab, also when apostrophes
// already stand before that character. This keeps the way back unambiguous: if '=1 were left as it
// is, taking the guard off would turn it into =1. With the rule it becomes ''=1 and loses just the
// one that was added. Text such as 'abc has no such character after its apostrophe and passes
// unchanged both ways.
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
    // The length is given as 150 here and comes back as 150.00, since the data file writes two
    // decimals.
    auto one_row = [](const std::string& name) {
        return header + "\"" + name +
               "\",150,FEET,1,30,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0\r\n";
    };
    auto line = [](const std::string& name) {
        return name + "   150.00 FEET 1 30 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\r\n";
    };
    // UTF-8: each character one byte; an 11-character name with an accent fits.
    EXPECT_EQ(import_text(one_row("CAF\xc3\xa9"), false), line("CAF\xe9"));
    // Ten letters and the accent are 11 characters but 12 bytes in UTF-8, so the limit has to be
    // applied after the conversion to Latin-1.
    EXPECT_EQ(import_text(one_row("ABCDEFGHIJ\xc3\xa9"), false), line("ABCDEFGHIJ\xe9"));
    // A byte-order mark is skipped.
    EXPECT_EQ(import_text("\xef\xbb\xbf" + one_row("CAF\xc3\xa9"), false), line("CAF\xe9"));
    // Not UTF-8: the bytes as they are, as older exports wrote them.
    EXPECT_EQ(import_text(one_row("CAF\xe9"), false), line("CAF\xe9"));
    // The guard is taken off.
    EXPECT_EQ(import_text(one_row("'=1+1"), false), line("=1+1"));
    std::string errors;
    // These three bytes are valid UTF-8 for U+20AC, so they are not taken as raw Latin-1 bytes;
    // the character lies above U+00FF and the row is refused.
    EXPECT_EQ(import_text(one_row("\xe2\x82\xac"), false, &errors), "<refused>");
    EXPECT_EQ(errors, "in.csv:2: name: holds a character beyond Latin-1\n");
}

TEST(Import, TakesTheColumnsInAnyOrderAndLoneLineFeeds)
{
    std::string reordered = "unit,name";
    std::string row = "METER,YARD";
    // Fields 0 and 2, the name and the unit, already stand in front; the loop adds the other 28 in
    // file order, with header and row growing in step.
    for (int field = 1; field < 30; ++field) {
        if (field == 2) {
            continue;
        }
        reordered += std::string(",") + field_name(field);
        // Field 1 is the length; the rest are integers and can be 0.
        row += field == 1 ? ",150.5" : ",0";
    }
    EXPECT_EQ(import_text(reordered + "\n" + row + "\n", false),
              "YARD   150.50 METER 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\r\n");
}

// Rows are numbered with the header as 1, so the first row of data is 2. One bad value refuses the
// whole input, yet reading goes on, so that every fault of a row is told in column order.
TEST(Import, ReportsEveryRefusedValueWithItsRowAndColumn)
{
    // A sound row placed before a bad one: the fault must be reported at 3, and the sound row must
    // not be imported by itself.
    const std::string good = "A,150.00,FEET,1,30,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0\r\n";
    auto row = [](const std::string& name, const std::string& length, const std::string& unit,
                  const std::string& first_integer) {
        return name + "," + length + "," + unit + "," + first_integer +
               ",30,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0\r\n";
    };
    // The numbers sit right at the limits: 32768 is one above the largest 16-bit value, and 1e39
    // fits a double but not single precision, whose largest value is about 3.4e38.
    struct {
        const char* name;
        std::string text;
        std::string errors;
    } cases[] = {
        {"an empty name", header + good + row("", "150", "FEET", "1"), "in.csv:3: name: is empty\n"},
        {"a name with white space", header + row("A B", "150", "FEET", "1"),
         "in.csv:2: name: holds white space\n"},
        {"a name too long", header + row("ABCDEFGHIJKL", "150", "FEET", "1"),
         "in.csv:2: name: is longer than 11 characters\n"},
        {"a unit too long", header + row("A", "150", "KILOMETER", "1"),
         "in.csv:2: unit: is longer than 7 characters\n"},
        {"a unit with white space", header + row("A", "150", "FE\tET", "1"),
         "in.csv:2: unit: holds white space\n"},
        {"an integer that is none", header + row("A", "150", "FEET", "1.5"),
         "in.csv:2: through_signal: '1.5' is not CTC, ABS or an integer\n"},
        {"an integer beyond 16 bits", header + row("A", "150", "FEET", "32768"),
         "in.csv:2: through_signal: 32768 does not fit 16 bits\n"},
        {"a length that is no number", header + row("A", "long", "FEET", "1"),
         "in.csv:2: length: 'long' is not a finite number\n"},
        {"a length beyond single precision", header + row("A", "1e39", "FEET", "1"),
         "in.csv:2: length: '1e39' is not a finite number\n"},
        {"several faults", header + row("", "x", "FEET", "y"),
         "in.csv:2: name: is empty\nin.csv:2: length: 'x' is not a finite number\n"
         "in.csv:2: through_signal: 'y' is not CTC, ABS or an integer\n"},
        {"a short row", header + "A,150\r\n", "in.csv:2: row: has 2 fields where the header has 30\n"},
        {"a header without a column", "name\r\n", "in.csv:1: header: the column 'length' is missing\n"},
        {"an unknown column", header.substr(0, header.size() - 2) + ",colour\r\n",
         "in.csv:1: header: 'colour' is no column of a data file\n"},
        {"a quote left open", header + "\"A,150", "in.csv:2: row: a quoted field is not closed\n"},
        {"an empty input", "", "in.csv:1: header: the input is empty\n"},
    };
    for (const auto& c : cases) {
        std::string errors;
        EXPECT_EQ(import_text(c.text, false, &errors), "<refused>") << c.name;
        // With only the name given, the other 29 of the 30 columns are missing, one message each;
        // the first is compared word for word and the rest are counted.
        if (std::string(c.name) == "a header without a column") {
            EXPECT_EQ(errors.substr(0, c.errors.size()), c.errors) << c.name;
            EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 29) << c.name;
        } else {
            EXPECT_EQ(errors, c.errors) << c.name;
        }
    }
}

TEST(Import, ReportsRefusedJson)
{
    test_pool pool;
    block* list =
        load_bytes(&pool, "A   150.00 FEET 1 30 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\r\n");
    std::string json = export_json(list);
    // Changes the first place where `from` stands in a copy of the exported text, so the cases do
    // not affect each other. If the export no longer held `from`, find would give npos and replace
    // would throw, which fails the test instead of letting a case run unchanged.
    auto with = [&](const std::string& from, const std::string& to) {
        std::string text = json;
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    // JSON has no header row, so the first object is 1, and faults of the input as a whole are
    // given as 1 too. 18446744073709551615 is the largest unsigned 64-bit value and is quoted in
    // its message, while a larger number is refused without being repeated. In the key with
    // control characters, U+001B, U+0007 and U+009B are each printed as a question mark, so the
    // message cannot steer the terminal.
    struct {
        const char* name;
        std::string text;
        std::string errors;
    } cases[] = {
        {"not JSON", "[{", "in.csv:1: input: is not valid JSON\n"},
        {"not an array", "{}", "in.csv:1: input: is not an array of objects\n"},
        {"not an object", "[1]", "in.csv:1: row: is not an object\n"},
        {"a name that is no string", with("\"A\"", "7"), "in.csv:1: name: is not a string\n"},
        {"an integer that is a real", with("\"through_speed\":30", "\"through_speed\":30.5"),
         "in.csv:1: through_speed: is not an integer\n"},
        {"an integer beyond 16 bits", with("\"through_speed\":30", "\"through_speed\":-40000"),
         "in.csv:1: through_speed: -40000 does not fit 16 bits\n"},
        {"a missing column", with("\"through_speed\":30,", ""), "in.csv:1: through_speed: is missing\n"},
        {"an unknown column", with("\"through_speed\":30,", "\"through_speed\":30,\"colour\":1,"),
         "in.csv:1: colour: is no column of a data file\n"},
        {"a name beyond Latin-1", with("\"A\"", "\"\xe2\x82\xac\""),
         "in.csv:1: name: holds a character beyond Latin-1\n"},
        {"the largest unsigned 64-bit integer",
         with("\"through_speed\":30", "\"through_speed\":18446744073709551615"),
         "in.csv:1: through_speed: 18446744073709551615 does not fit 16 bits\n"},
        {"an integer beyond 64 bits", with("\"through_speed\":30", "\"through_speed\":100000000000000000000"),
         "in.csv:1: through_speed: does not fit 16 bits\n"},
        {"a key named twice", with("\"through_speed\":30,", "\"through_speed\":30,\"through_speed\":31,"),
         "in.csv:1: through_speed: is named twice\n"},
        {"a key that would drive the terminal",
         with("\"through_speed\":30,", "\"through_speed\":30,\"\\u001b]0;x\\u0007\\u009b2J\":1,"),
         "in.csv:1: ?]0;x??2J: is no column of a data file\n"},
        {"a signalling word that is none", with("\"through_signal\":1", "\"through_signal\":\"DCC\""),
         "in.csv:1: through_signal: is not CTC, ABS or an integer\n"},
    };
    for (const auto& c : cases) {
        std::string errors;
        EXPECT_EQ(import_text(c.text, true, &errors), "<refused>") << c.name;
        EXPECT_EQ(errors, c.errors) << c.name;
    }
}

TEST(Csv, ReadsQuotedFieldsAndLineEnds)
{
    // Holds both kinds of line end, a comma, a doubled quote and a line feed inside quotes, an
    // empty field, and a last record with no line end.
    std::string text = "a,\"b,c\",\"d\"\"e\"\r\n\"multi\nline\",,x\nlast";
    csv_reader reader;
    csv_start(&reader, &text);
    std::vector<std::string> fields;
    std::string error;
    // The result is 1 for a record read, 0 at the end of the text and -1 for a malformed record.
    ASSERT_EQ(csv_next_record(&reader, &fields, &error), 1);
    EXPECT_EQ(fields, (std::vector<std::string>{"a", "b,c", "d\"e"}));
    ASSERT_EQ(csv_next_record(&reader, &fields, &error), 1);
    // The line feed inside the quotes belongs to the field and does not end the record.
    EXPECT_EQ(fields, (std::vector<std::string>{"multi\nline", "", "x"}));
    ASSERT_EQ(csv_next_record(&reader, &fields, &error), 1);
    EXPECT_EQ(fields, (std::vector<std::string>{"last"}));
    EXPECT_EQ(csv_next_record(&reader, &fields, &error), 0);
    std::string bad = "a\"b,c\r\nok\r\n";
    // The same reader is started on another text, which also starts its record count afresh.
    csv_start(&reader, &bad);
    EXPECT_EQ(csv_next_record(&reader, &fields, &error), -1);
    EXPECT_EQ(error, "a quote inside a field that is not quoted");
    ASSERT_EQ(csv_next_record(&reader, &fields, &error), 1); // it goes on at the next line
    EXPECT_EQ(fields, (std::vector<std::string>{"ok"}));
    // The malformed record counts as well, so ok is number 2 and later messages keep pointing at
    // the right row.
    EXPECT_EQ(reader.record, 2);
}
