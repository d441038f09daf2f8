// Telling UTF-8 from Latin-1: what import and the typed names rely on to
// keep a name's bytes as meant.
#include <gtest/gtest.h>
#include <string>

#include "text/latin1.h"

TEST(Latin1, TellsUtf8FromOtherBytes)
{
    const struct {
        std::string text;
        bool utf8;
    } cases[] = {
        {"MAIN", true},
        {"Z\xc3\xbcRICH", true},     // ü in UTF-8
        {"\xe2\x82\xac", true},      // the euro sign, three bytes
        {"\xf0\x9f\x9a\x82", true},  // a locomotive, four bytes
        {"Z\xfcRICH", false},        // ü in Latin-1
        {"\xff", false},             // ÿ in Latin-1: no UTF-8 sequence begins with it
        {"\xc0\xaf", false},         // an overlong slash
        {"\xf5\x80\x80\x80", false}, // past the last code point
        {"\xc3", false},             // a sequence cut short
        {"\x80", false},             // a continuation byte alone
        {"\xe0\xa0\x80", true},      // U+0800, the first of three bytes: E0 leads it
        {"\xef\xbf\xbd", true},      // U+FFFD, the last lead of three bytes
        {"\xc2\x80", true},          // U+0080, the first of two bytes
        {"\xdf\xbf", true},          // U+07FF, the last of two bytes
        {"\xc1\xbf", false},         // an overlong of two bytes
        {"\xf4\x8f\xbf\xbf", true},  // U+10FFFF, the last code point
    };
    for (const auto& c : cases) {
        EXPECT_EQ(is_utf8(c.text), c.utf8) << c.text;
    }
}

TEST(Latin1, EveryByteBeyondAsciiBecomesTwoBytesOfUtf8)
{
    EXPECT_EQ(latin1_to_utf8("\x7f"), "\x7f");
    EXPECT_EQ(latin1_to_utf8("\x80"), "\xc2\x80");
    EXPECT_EQ(latin1_to_utf8("Z\xdcRICH \xff"), "Z\xc3\x9cRICH \xc3\xbf");
    std::string back;
    ASSERT_TRUE(utf8_to_latin1(latin1_to_utf8("\x80\xa0\xff"), &back));
    EXPECT_EQ(back, "\x80\xa0\xff");
}

TEST(Latin1, APrefixOfUtf8NeverCutsACharacter)
{
    const struct {
        std::string text;
        std::size_t characters;
        std::string prefix;
    } cases[] = {
        {"MAIN", 2, "MA"},
        {"MAIN", 0, ""},
        {"MAIN", 9, "MAIN"},
        {"MAIN \u00b7left", 6, "MAIN \u00b7"}, // a two-byte character counts once
        {"\u2800\u2801\u2802", 2, "\u2800\u2801"},
        {"", 3, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(utf8_prefix(c.text, c.characters), c.prefix) << c.text << " " << c.characters;
    }
}

TEST(Latin1, ANameIsShownWithItsControlsMaskedWhereverTheyStand)
{
    const struct {
        const char* bytes;
        const char* shown;
    } cases[] = {
        {"MAIN", "MAIN"},
        {"", ""},
        {"\x01MAIN", "?MAIN"},
        {"MA\x1bIN", "MA?IN"},
        {"MAIN\x7f", "MAIN?"},
        {"A\tB", "A\tB"},               // a tab is shown as it is
        {"Z\xfcRICH", "Z\xc3\xbcRICH"}, // Latin-1 beyond ASCII becomes UTF-8
        {"\x85SIDING", "?SIDING"},      // a C1 control alone
        {"YARD\xc2\x85", "YARD?"},      // and in UTF-8: the pair is one '?'
        {"\xc2"
         "A",
         "\xc3\x82"
         "A"}, // 0xC2 before no C1 code is a character
        {"WEST \xa0 \xff", "WEST \xc2\xa0 \xc3\xbf"},
    };
    for (const auto& c : cases) {
        std::string shown = "before ";
        append_shown_latin1(&shown, c.bytes);
        EXPECT_EQ(shown, std::string("before ") + c.shown) << c.bytes;
    }
}

TEST(Latin1, CharactersAreCountedWhereverTheirBytesFall)
{
    // Counted eight bytes at a time, and the rest one by one: characters of two, three and four
    // bytes across every place where eight bytes end.
    const std::string kinds[] = {"A", "\xc3\xbc", "\xe2\x82\xac", "\xf0\x9f\x9a\x82"};
    for (std::size_t before = 0; before < 17; ++before) {
        for (const std::string& kind : kinds) {
            std::string text = std::string(before, 'x') + kind + kind + "yz";
            EXPECT_EQ(utf8_characters(text), before + 4) << before << " " << kind.size();
        }
    }
    EXPECT_EQ(utf8_characters(""), 0U);
    EXPECT_EQ(utf8_characters("\x80\x80\x80\x80\x80\x80\x80\x80\x80"), 0U); // continuation bytes alone
    EXPECT_EQ(utf8_characters("\xff\xff\xff\xff\xff\xff\xff\xff"), 8U);
}
