// Text shown to a person: control characters as '?', the system's own
// UTF-8 kept whole, and the line ends of an export kept for a terminal.
#include <charconv>
#include <gtest/gtest.h>
#include <random>
#include <string>

#include "text/convert.h"
#include "text/markup.h"

TEST(Shown, ControlCharactersBecomeAQuestionMarkAndLettersStayWhole)
{
    const struct {
        std::string text;
        std::string shown;
    } cases[] = {
        {"MAIN", "MAIN"},
        {"A\x1b]2;x\x07", "A?]2;x?"},
        {"A\tB", "A\tB"}, // a tab is no control to hide
        {"A\x7f", "A?"},
        {"Z\xc3\xbcRICH", "Z\xc3\xbcRICH"},       // two bytes
        {"\xe2\x82\xac 5", "\xe2\x82\xac 5"},     // three
        {"\xf0\x9f\x9a\x82", "\xf0\x9f\x9a\x82"}, // four
        {"\xe0\xa0\x80", "\xe0\xa0\x80"},         // the first lead of three, and the last of four
        {"\xf4\x8f\xbf\xbf", "\xf4\x8f\xbf\xbf"},
        {"\xef\xbc\x81", "\xef\xbc\x81"}, // the last lead of three
        {"A\xc2\x9b"
         "B",
         "A?B"},                         // a C1 control in UTF-8 is one character, and hidden
        {"A\x9b", "A?"},                 // and alone
        {"\xe2\x82", "\xe2?"},           // a character cut short is no character
        {"A\x9f", "A?"},                 // the last C1 control alone
        {"\x80\x80\x80\x80", "????"},    // bytes that only follow a lead, each alone
        {"\xf5\x80\x80\x80", "\xf5???"}, // past the last lead of four bytes
    };
    for (const auto& c : cases) {
        EXPECT_EQ(shown(c.text.c_str()), c.shown) << c.text;
    }
}

TEST(Shown, LinesKeepTheirEnds)
{
    EXPECT_EQ(shown_lines("a,b\r\nc\n"), "a,b\r\nc\n");
    EXPECT_EQ(shown_lines("a\x1b[2Jb\n"), "a?[2Jb\n");
    EXPECT_EQ(shown_lines("A\xc2\x9b"
                          "B\n"),
              "A?B\n");
}

// Every decimal reads as the nearest float, also where its digits hold more
// than a float's 24 bits: as the full conversion of the library reads it.
TEST(ConvertDecimal, EveryNumberIsTheNearestFloat)
{
    std::mt19937 draw(2027);
    for (int i = 0; i < 20000; ++i) {
        std::string digits = std::to_string(draw() % 1000000000U);
        std::size_t point = draw() % (digits.size() + 1);
        std::string text =
            digits.substr(0, point) + (point < digits.size() ? "." + digits.substr(point) : "");
        float value = 0.0F;
        int in_range = 1;
        convert_decimal(text.c_str(), &value, &in_range);
        float expected = 0.0F;
        std::from_chars(text.data(), text.data() + text.size(), expected);
        ASSERT_EQ(value, expected) << text;
    }
}

TEST(EndsWithAnyCase, TheLastLettersOfANameTellItsKind)
{
    const struct {
        const char* text;
        const char* suffix;
        bool ends;
    } cases[] = {
        {"book.pdf", ".pdf", true},       {"BOOK.PDF", ".pdf", true},
        {".pdf", ".pdf", true}, // the suffix alone
        {"pdf", ".pdf", false},           {"", ".pdf", false},
        {"book.pdf.html", ".pdf", false}, {"rows.Json", ".json", true},
        {"rows.jso", ".json", false},     {"x", "", true},
        {"bookxpdf", ".pdf", false}, // the suffix's first character compared too
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ends_with_any_case(c.text, c.suffix), c.ends) << c.text << " " << c.suffix;
    }
}

TEST(CssString, EveryCharacterButPlainAsciiIsEscapedByItsCodePoint)
{
    const struct {
        std::string text;
        std::string escaped;
    } cases[] = {
        {"Page 1", "Page 1"},
        {"a\"b", "a\\22 b"}, // a quote never ends the string
        {"\\", "\\5C "},
        {"Z\xc3\xbcRICH", "Z\\FC RICH"},              // two bytes
        {"\xe2\x86\x92", "\\2192 "},                  // three
        {"\xe0\xa0\x80", "\\800 "},                   // from the first lead of three
        {"\xf0\x9f\x9a\x82", "\\1F682 "},             // four
        {"\xe2\x86\x92\xc3\xbc", "\\2192 \\FC "},     // one after the other, none cut
        {"\xff", "\\FF "},                            // a stray byte stands for itself
        {"\xf8\x80\x80\x80", "\\F8 \\80 \\80 \\80 "}, // as does a lead of no UTF-8 length
        {"\x80", "\\80 "},
        {"\xe2\x86", "\\E2 \\86 "}, // and so does each of a sequence cut short
        {"\xc0\xaf",
         "\\C0 \\AF "}, // an overlong form is no character, as every reader of the system takes it
        {"\xf5\x80\x80\x80", "\\F5 \\80 \\80 \\80 "}, // nor is a lead beyond Unicode
    };
    for (const auto& c : cases) {
        EXPECT_EQ(css_string_escaped(c.text), c.escaped) << c.text;
    }
}
