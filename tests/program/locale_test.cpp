// The program where the decimal separator is a comma: the data file, the
// commands' output and what they read never change with the locale.
#include <gtest/gtest.h>
#include <string>

#include "support/locale.h"
#include "support/session.h"
#include "support/transcripts.h"

namespace {

// The rest of a record after its sixth field, with the CR LF that ends it, so that the expected
// files below can be compared byte for byte.
const std::string zeros = " 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\r\n";
// A length of each path: two decimals, none, and a negative one that a
// hand-edited file may hold.
const std::string layout = "MAIN  1234.50 FEET 1 40 0" + zeros + "YARD    -1.50 FEET 1 30 0" + zeros;

// Each call passes its own files, `layout` unless the caller gives others, so the length that
// `set` changes below is not in what the later `book` reads.
session_result run_comma(const std::string& input, std::vector<std::string> arguments,
                         std::map<std::string, std::string> files = {{"RAILDATA.DAT", layout}})
{
    session_options options;
    options.arguments = std::move(arguments);
    options.files = std::move(files);
    options.environment = comma_locale_environment();
    return run_session(input, options);
}

} // namespace

// Guards the tests below: in a locale that falls back to the point they would pass without trying
// a comma at all.
TEST(CommaLocale, TheLocaleMadeForTheTestsHasADecimalComma)
{
    SKIP_WITHOUT_COMMA_LOCALE();
    EXPECT_EQ(shell_output(comma_locale_prefix() + "locale decimal_point 2>/dev/null"), ",\n");
}

TEST(CommaLocale, CommandsReadAndWriteNumbersWithAPoint)
{
    SKIP_WITHOUT_COMMA_LOCALE();
    SKIP_UNDER_LAUNCHER("the locale is made for this system");
    session_result list = run_comma("", {"list"});
    EXPECT_EQ(list.status, 0) << list.errors;
    EXPECT_NE(list.output.find("1234.50"), std::string::npos) << list.output;
    EXPECT_NE(list.output.find("-1.50"), std::string::npos) << list.output;

    // The comma after the number is part of the match: the length must be one whole field, where
    // "1234,50" would split in two.
    session_result csv = run_comma("", {"export"});
    EXPECT_NE(csv.output.find("\"MAIN\",\"\",1234.50,"), std::string::npos) << csv.output;
    EXPECT_NE(csv.output.find("\"YARD\",\"\",-1.50,"), std::string::npos) << csv.output;
    // JSON drops the closing zero, 1234.50 becoming 1234.5.
    session_result json = run_comma("", {"export", "--format", "json"});
    EXPECT_NE(json.output.find("\"length\":1234.5,"), std::string::npos) << json.output;
    EXPECT_NE(json.output.find("\"length\":-1.5,"), std::string::npos) << json.output;

    // More decimals than the quick reading takes: the full reading must not stop at the point.
    session_result set = run_comma("", {"set", "main", "length=150.123456789"});
    EXPECT_EQ(set.status, 0) << set.errors;
    // The whole file is compared: only MAIN's length changes, rounded to 150.12 and padded to nine
    // characters. A reading that stopped at the point would leave 150.00.
    EXPECT_EQ(set.files["RAILDATA.DAT"],
              "MAIN   150.12 FEET 1 40 0" + zeros + "YARD    -1.50 FEET 1 30 0" + zeros);

    session_result import =
        run_comma("", {"import", "in.csv", "new.dat"},
                  {{"in.csv", csv_header + "SPUR,1234.5678901,FEET,1,30,0,0,0,0,0,0,0,0,0,0,0,0,"
                                           "0,0,0,0,0,0,0,0,0,0,0,0,0\r\n"}});
    EXPECT_EQ(import.status, 0) << import.errors;
    // 1234.5678901 is rounded up to 1234.57; cutting it would give 1234.56.
    EXPECT_EQ(import.files["new.dat"], "SPUR  1234.57 FEET 1 30 0" + zeros);

    session_result book = run_comma("", {"book"});
    EXPECT_EQ(book.status, 0) << book.errors;
    EXPECT_NE(book.output.find("1234.50"), std::string::npos);
    EXPECT_EQ(book.output.find("1234,50"), std::string::npos);
    session_result svg = run_comma("", {"draw", "main", "--svg", "--labels"});
    EXPECT_EQ(svg.status, 0) << svg.errors;
    // This holds for the whole drawing, labels included, so a comma put into any text or
    // coordinate list fails here too.
    EXPECT_EQ(svg.output.find(","), std::string::npos) << "an SVG number written with a comma";
}

TEST(CommaLocale, TheMenuProgramSavesWithAPoint)
{
    SKIP_WITHOUT_COMMA_LOCALE();
    SKIP_UNDER_LAUNCHER("the locale is made for this system");
    // The answers go by position, so a prompt added or moved shifts all that follow. From spur to
    // 30 they become SPUR, 150.12, FEET, 1 and 30 in the saved record.
    session_result result =
        run_comma("\n1\nspur\n150.123456789\nf\nc\n30\nn\nn\nn\nn\nn\nn\nn\nn\nn\n4\ny\n", {});
    EXPECT_EQ(result.status, 0) << result.errors;
    // The new record goes after the old ones, which must come back unchanged, the negative length
    // too.
    EXPECT_EQ(result.files["RAILDATA.DAT"], layout + "SPUR   150.12 FEET 1 30 0" + zeros);
}
