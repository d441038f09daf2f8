/*
 * Holds the quick scan of JSON rows to two promises: it reads a text just as the JSON library
 * would, or it declines and leaves the rows alone. One sound row serves as the pattern, and the
 * cases bend it in one place at a time. Texts the scan takes are imported twice, once as they are
 * and once behind a byte order mark that forces the library's reading, and the two results must
 * match. Texts it declines are tried on rows that already hold something.
 */
#include "services/json_plain_rows.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "services/exchange.h"
#include "support/lists.h"
#include "support/memory_file.h"

namespace {

// A row as an export writes it, some of its cells left out.
const std::string row =
    "{\"name\":\"A\",\"role\":\"\",\"length\":150.0,\"unit\":\"FEET\",\"through_signal\":1,"
    "\"through_speed\":30,\"through_direction\":0}";

// Only the first match is replaced: `with(row, ":", " : ")` spaces the colon after "name" and no
// other. A `from` that is not in the text makes `replace` throw std::out_of_range, so a case that
// no longer fits the row fails loudly instead of testing the row unchanged.
std::string with(std::string text, const std::string& from, const std::string& to)
{
    text.replace(text.find(from), from.size(), to);
    return text;
}

// What an import makes of `text`: its faults, a line each, then the data
// file or "<refused>".
std::string imported(const std::string& text, field_reading reading)
{
    test_pool pool;
    block* first = nullptr;
    std::vector<std::string> faults;
    std::vector<std::string> warnings;
    // The name "in.json" is the same for each call, so messages that quote it cannot make two
    // readings differ.
    bool sound = import_records(text, import_format::JSON, reading, "in.json", &pool, &first, &faults,
                                import_encoding::GUESSED, nullptr, &warnings);
    std::string said;
    for (const std::string& line : faults) {
        said += line + "\n";
    }
    // The prefix keeps the two lists apart in the result: a message given as a fault by one
    // reading and as a warning by the other makes the strings unequal.
    for (const std::string& line : warnings) {
        said += "warned: " + line + "\n";
    }
    // `sound` alone decides between data and "<refused>"; the messages stand in front either way.
    // The blocks are written out here, while the local pool still exists.
    return said + (sound ? save_bytes(first) : "<refused>");
}

// Whether the plain scan reads `text`; when it declines, it must leave the
// rows as they were.
bool read_plainly(const std::string& text)
{
    // The rows start with one fault and one record, so the checks below catch a scan that clears
    // everything on declining as well as one that leaves its own rows behind.
    import_rows rows{field_reading::AS_HELD, {"in.json", {"a fault before"}, {}}, {}};
    rows.records.push_back({});
    bool read = read_plain_json_rows(text, 1, &rows);
    if (!read) {
        EXPECT_EQ(rows.records.size(), 1U) << text;
        EXPECT_EQ(rows.faults.said, std::vector<std::string>{"a fault before"}) << text;
        EXPECT_TRUE(rows.faults.warned.empty()) << text;
    }
    return read;
}

} // namespace

// What the plain scan reads, it reads as the library does: a byte order
// mark in front sends the same text to the library, which passes it by.
TEST(JsonPlainRows, ReadsWhatItTakesAsTheLibraryDoes)
{
    // Some cases stand just inside an edge whose other side is in the next test: 18 digits are
    // taken and 19 declined, "\xc3\x89" (U+00C9) is within Latin-1 and "\xc8\x81" (U+0201) is not.
    const std::string cases[] = {
        "[" + row + "]",
        "[]",
        " \r\n\t[ ]\n",
        "[" + row + "," + row + "]",
        "[\n  " + with(with(row, ":", " : "), ",", " ,\t") + "\n]\n",
        "[{}]",
        "[" + with(row, "\"A\"", "\"\xc3\x89T\xc3\x89\"") + "]",
        "[" + with(row, "\"A\"", "\"A B,C'\"") + "]",
        "[" + with(row, "150.0", "1.5e2") + "]",
        "[" + with(row, "150.0", "15E+1") + "]",
        "[" + with(row, "150.0", "150") + "]",
        "[" + with(row, "150.0", "-0.0") + "]",
        "[" + with(row, "150.0", "100.125") + "]",
        "[" + with(row, "150.0", "\"150.00\"") + "]",
        "[" + with(row, "30,", "30.5,") + "]",
        "[" + with(row, "30,", "3e1,") + "]",
        "[" + with(row, "30,", "-40000,") + "]",
        "[" + with(row, "30,", "123456789012345678,") + "]",
        "[" + with(row, "30,", "\"30\",") + "]",
        "[" + with(row, "\"A\"", "7") + "]",
        "[" + with(row, "\"through_speed\":30,", "") + "]",
        "[" + with(row, "\"through_speed\":30,", "\"through_speed\":30,\"through_speed\":31,") + "]",
        "[" + with(row, "\"through_speed\":30,", "\"colour\":1,\"through_speed\":30,") + "]",
        "[" + with(row, "\"through_speed\":30,", "\"\":1,\"through_speed\":30,") + "]",
        "[" + with(row, "\"role\":\"\"", "\"role\":\"left\"") + "," + row + "]",
    };
    for (const std::string& text : cases) {
        // Without this check a text the scan declines would go to the library in both imports, and
        // the comparison below would hold without testing the scan.
        EXPECT_TRUE(read_plainly(text)) << text;
        for (field_reading reading : {field_reading::TYPED, field_reading::AS_HELD}) {
            // Agreement is asked for, not success: a text refused by both readings, with the same
            // messages, passes too.
            EXPECT_EQ(imported(text, reading), imported("\xef\xbb\xbf" + text, reading)) << text;
        }
    }
}

// Whatever is not the plain shape, sound JSON or not, is the library's to
// read and judge; a text declined after some of its rows leaves none.
TEST(JsonPlainRows, DeclinesAllElseAndLeavesTheRowsAsTheyWere)
{
    struct {
        const char* name;
        // In the last case two whole rows come before the null, so a scan that kept them would
        // leave three records where `read_plainly` expects one.
        std::string text;
    } cases[] = {
        {"a byte order mark", "\xef\xbb\xbf[" + row + "]"},
        {"an escape", "[" + with(row, "\"A\"", "\"\\u0041\"") + "]"},
        {"an escape in a key", "[" + with(row, "\"name\"", "\"n\\u0061me\"") + "]"},
        {"a character beyond Latin-1", "[" + with(row, "\"A\"", "\"\xe2\x82\xac\"") + "]"},
        {"a lone byte of UTF-8", "[" + with(row, "\"A\"", "\"\xc3\"") + "]"},
        {"a character of two bytes beyond Latin-1", "[" + with(row, "\"A\"", "\"\xc8\x81\"") + "]"},
        {"a character of three bytes cut short", "[" + with(row, "\"A\"", "\"\xe0\xa0\"") + "]"},
        {"a control character", "[" + with(row, "\"A\"", "\"\x1f\"") + "]"},
        {"a delete", "[" + with(row, "\"A\"", "\"\x7f\"") + "]"},
        {"true", "[" + with(row, "30,", "true,") + "]"},
        {"null", "[" + with(row, "30,", "null,") + "]"},
        {"an object in a row", "[" + with(row, "30,", "{\"a\":1},") + "]"},
        {"an array in a row", "[" + with(row, "30,", "[1],") + "]"},
        {"minus zero", "[" + with(row, "30,", "-0,") + "]"},
        {"an integer of 19 digits", "[" + with(row, "30,", "1234567890123456789,") + "]"},
        {"a length beyond a double", "[" + with(row, "150.0", "1e999") + "]"},
        {"a length below a double", "[" + with(row, "150.0", "1e-999") + "]"},
        {"a leading zero", "[" + with(row, "30,", "05,") + "]"},
        {"a point without digits", "[" + with(row, "30,", "30.,") + "]"},
        {"a fraction without its integer", "[" + with(row, "30,", ".5,") + "]"},
        {"an exponent without digits", "[" + with(row, "30,", "3e,") + "]"},
        {"a plus", "[" + with(row, "30,", "+30,") + "]"},
        {"a missing colon", "[" + with(row, "\"through_speed\":", "\"through_speed\"") + "]"},
        {"a comma after the last key", "[" + with(row, "}", ",}") + "]"},
        {"a comma after the last row", "[" + row + ",]"},
        {"a row that is no object", "[" + row + ",1]"},
        {"no array", row},
        {"an array left open", "[" + row},
        {"more after the array", "[" + row + "] x"},
        {"a second array", "[][]"},
        {"nothing", ""},
        {"a declined row after sound ones", "[" + row + "," + row + "," + with(row, "30,", "null,") + "]"},
    };
    for (const auto& c : cases) {
        // Only the refusal is checked here; that the rows are unchanged is checked inside
        // `read_plainly`.
        EXPECT_FALSE(read_plainly(c.text)) << c.name;
    }
}
