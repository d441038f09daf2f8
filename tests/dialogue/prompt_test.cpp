/*
 * Feeds scripted answers to the console prompt functions and checks the values they return, the
 * exact text they write and, in places, the input they leave unread. Console tests go through
 * `converse`, which takes the input text and a lambda that makes the calls, and gives back the
 * output. Results leave the lambda through captured variables. Table cases for the numeric, choice
 * and unit prompts add a second, valid answer after the one under test, so a refusal shows as that
 * second value plus a repeated prompt. The number conversions are also called directly, without a
 * console.
 */
#include "dialogue/prompt.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <random>
#include <string>

#include "support/console.h"

// Shared by the numeric, choice and unit prompt tests; `read_word` has a longer message of its
// own. The comparisons are exact, so the leading line feed and the bell character count too.
static const std::string refusal = "\n\aError:\n";

// The result is the low 16 bits of the number, read as signed: 65541 - 65536 gives 5, and 32768
// becomes -32768. Text that doesn't start with a number after optional white space and one sign
// gives 0, so a caller can't tell "abc" from "0".
TEST(TextToInt, ConvertsAsTheMenuAndReadIntRead)
{
    struct {
        const char* text;
        std::int16_t expected;
    } cases[] = {
        {"3", 3},
        {" 3", 3},
        {"3rd", 3},
        {"+1", 1},
        {"-1", -1},
        {"0", 0},
        {"", 0},
        {"abc", 0},
        {"- 7", 0},
        {"+-7", 0},
        {"12.9", 12},
        {" \t\v\f\r9", 9},
        {"65537", 1},
        {"65541", 5},
        {"32768", -32768},
        {"-32769", 32767},
        {"4294967297", 1},            // wraps as a 32-bit integer first
        {"99999999999999999999", -1}, // 10^20 - 1 keeps its low 16 bits, 0xFFFF
    };
    for (const auto& c : cases) {
        EXPECT_EQ(text_to_int(c.text), c.expected) << '"' << c.text << '"';
    }
}

TEST(ReadWord, TakesTheFirstBlankSeparatedWordUpperCased)
{
    // `size` counts the terminating null: 12 leaves room for 11 characters and 4 for three. What
    // doesn't fit is dropped with the rest of its line, so `rest` begins at the following line.
    struct {
        const char* input;
        const char* word;
        int size;
        const char* rest;
    } cases[] = {
        {"abc def\n", "ABC", 12, ""},
        {"abcdefghijklmnopqrst\nnext\n", "ABCDEFGHIJK", 12, "next\n"},
        {"a\tb\n", "A\tB", 12, ""}, // only a blank ends a word
        {"yard 3\n", "YARD", 12, ""},
        {"\xe9t\xe9\n", "\xe9T\xe9", 12, ""}, // codes above 127 are left alone
        {"m1_x-y\n", "M1_X-Y", 12, ""},
        {"abcdef\n", "ABC", 4, ""},
    };
    for (const auto& c : cases) {
        // Filled with x beforehand, so a missing terminator would show up as trailing x characters
        // in the comparison.
        char dest[12] = "xxxxxxxxxxx";
        int length = 0;
        std::string rest;
        std::string output = converse(c.input, [&] {
            length = read_word("Name: ", dest, c.size);
            // Runs inside the lambda, directly after the call under test, to capture what
            // `read_word` left unread.
            rest = rest_of_input();
        });
        EXPECT_STREQ(dest, c.word) << c.input;
        EXPECT_EQ(length, static_cast<int>(std::strlen(c.word))) << c.input;
        EXPECT_EQ(output, "Name: ") << c.input;
        EXPECT_EQ(rest, c.rest) << c.input;
    }
}

TEST(ReadWord, RefusesAnEmptyWordAndAsksAgain)
{
    char dest[12];
    int length = 0;
    // The second answer starts with a blank, so its first word is empty: leading blanks aren't
    // skipped. The refused line is discarded whole, otherwise "abc" would be taken as the next
    // answer.
    std::string output = converse("\n abc\nok\n", [&] { length = read_word("Name: ", dest, 12); });
    const std::string error = "\n\aError: Please enter a valid string.\n";
    EXPECT_EQ(output, "Name: " + error + "Name: " + error + "Name: ");
    EXPECT_STREQ(dest, "OK");
    EXPECT_EQ(length, 2);
}

TEST(ReadWord, AtEndOfInputReturnsZeroWithoutAskingAgain)
{
    char dest[12] = "junk";
    int length = 1;
    std::string output = converse("", [&] {
        length = read_word("Name: ", dest, 12);
        // The end of input is remembered between calls: this one returns 0 without writing its
        // prompt, which is why "Again: " is absent from the expected output. Adding the two
        // lengths checks both with one comparison.
        length += read_word("Again: ", dest, 12);
    });
    EXPECT_EQ(length, 0);
    EXPECT_STREQ(dest, "");
    EXPECT_EQ(output, "Name: ");
}

TEST(ReadLine, KeepsTheFirst127CharactersAndDropsTheRestOfTheLine)
{
    std::string long_line(200, 'x');
    std::string line127(127, 'y');
    char buffer[LINE_SIZE];
    std::string first;
    std::string second;
    std::string third;
    converse(long_line + "\n" + line127 + "\nlast", [&] {
        read_line(buffer);
        first = buffer;
        read_line(buffer);
        second = buffer;
        read_line(buffer);
        third = buffer;
        // A return of 0 means that no line was left, which sets the end of input apart from an
        // empty line.
        EXPECT_EQ(read_line(buffer), 0);
    });
    EXPECT_EQ(first, std::string(127, 'x'));
    EXPECT_EQ(second, line127); // its line feed is dropped, not read as an empty line
    EXPECT_EQ(third, "last");   // a last line without a line feed still counts
    // 127 characters and a carriage return before the feed: the line is whole, not overlong.
    int status = 0;
    // The carriage return comes as character 128, yet it is dropped along with the line feed and
    // doesn't end up in the buffer.
    converse(line127 + "\r\n", [&] {
        status = read_line(buffer);
        first = buffer;
    });
    EXPECT_EQ(status, 1);
    EXPECT_EQ(first, line127);
}

TEST(ReadInt, AcceptsOnlyNumbersWithinTheBounds)
{
    // The bounds apply to the wrapped 16-bit value, not to the number as typed: 65541 becomes 5
    // and passes the range 5 to 60. "abc" and an empty answer read as 0 and are refused because 0
    // lies below the low bound.
    struct {
        const char* answer;
        bool accepted;
        std::int16_t value;
    } cases[] = {
        {"5", true, 5},    {"60", true, 60},  {"4", false, 0},      {"61", false, 0},
        {"abc", false, 0}, {"", false, 0},    {" 12abc", true, 12}, {"12.9", true, 12},
        {"+7", true, 7},   {"- 7", false, 0}, {"65541", true, 5},   {"-5", false, 0},
    };
    for (const auto& c : cases) {
        std::int16_t value = 0;
        std::string output =
            converse(std::string(c.answer) + "\n30\n", [&] { value = read_int("Speed: ", 5, 60); });
        if (c.accepted) {
            EXPECT_EQ(value, c.value) << c.answer;
            EXPECT_EQ(output, "Speed: ") << c.answer;
        } else {
            EXPECT_EQ(value, 30) << c.answer;
            EXPECT_EQ(output, "Speed: " + refusal + "Speed: ") << c.answer;
        }
    }
}

TEST(ReadInt, AnOverlongAnswerIsOneAnswer)
{
    // 127 blanks read as 0 and are refused; the 9 that follows on the same
    // line must not come back as the next answer.
    std::int16_t value = 0;
    // The 9 lies within 5 to 60, so if it leaked into the next read the result would be 9 instead
    // of 20.
    std::string output = converse(std::string(127, ' ') + "9\n20\n", [&] { value = read_int("N: ", 5, 60); });
    EXPECT_EQ(value, 20);
    EXPECT_EQ(output, "N: " + refusal + "N: ");
}

TEST(ReadInt, AtEndOfInputReturnsTheLowBound)
{
    std::int16_t value = 0;
    // 99 is refused and the prompt is written once more; the input then ends, and the low bound
    // comes back without a second refusal.
    std::string output = converse("99\n", [&] { value = read_int("N: ", 5, 60); });
    EXPECT_EQ(value, 5);
    EXPECT_EQ(output, "N: " + refusal + "N: ");
}

TEST(ReadReal, JudgesTheSinglePrecisionValueAgainstTheBounds)
{
    // Near 10000 neighbouring floats are 1/1024 apart, about 0.00098, so the rounding limit lies
    // near 10000.00049. That is why 10000.0004 becomes exactly 10000 and passes, while 10000.0005
    // becomes the next float and fails.
    struct {
        const char* answer;
        bool accepted;
        float value;
    } cases[] = {
        {"100", true, 100.0F},
        {"10000", true, 10000.0F},
        {"99.99", false, 0},
        {"10000.01", false, 0},
        {"1e3", true, 1000.0F},
        {"1.5E+2", true, 150.0F},
        {"150 ft", true, 150.0F},
        {"  +250.5", true, 250.5F},
        {".5e3", true, 500.0F},
        {"200.", true, 200.0F},
        {"10000.0004", true, 10000.0F}, // rounds down to 10000 in single precision
        {"10000.0005", false, 0},       // rounds to the next value above 10000
        {"123.456", true, 123.456F},
        {"1e", false, 0}, // the exponent needs digits: reads as 1
        {"abc", false, 0},
        {"", false, 0},
        {"-150", false, 0},
        {"0x1p10", false, 0}, // no hexadecimal: reads as 0
        {"inf", false, 0},
        {"nan", false, 0},
        {"1e39", false, 0}, // beyond single precision
        {"1e400", false, 0},
        {"1e-39", false, 0},
        {"1e-400", false, 0},
    };
    for (const auto& c : cases) {
        float value = 0;
        std::string output = converse(std::string(c.answer) + "\n555\n",
                                      [&] { value = read_real("Length: ", 100.0F, 10000.0F); });
        if (c.accepted) {
            EXPECT_EQ(value, c.value) << c.answer;
            EXPECT_EQ(output, "Length: ") << c.answer;
        } else {
            EXPECT_EQ(value, 555.0F) << c.answer;
            EXPECT_EQ(output, "Length: " + refusal + "Length: ") << c.answer;
        }
    }
}

TEST(ReadReal, RefusesNumbersBeyondSinglePrecisionWhateverTheBounds)
{
    float value = 1;
    // 1e-40 lies inside these bounds, so comparing with them can't be what refuses it: the range
    // flag of the conversion has to count as well. A plain 0 is accepted.
    std::string output =
        converse("1e39\n-1e39\n1e-40\n0\n", [&] { value = read_real("X: ", -3e38F, 3e38F); });
    EXPECT_EQ(value, 0.0F);
    EXPECT_EQ(output, "X: " + refusal + "X: " + refusal + "X: " + refusal + "X: ");
}

TEST(ConvertDecimal, RoundsLikeTheFullConversion)
{
    // The quick path must give the very value the full conversion gives.
    std::mt19937 random(12345);
    for (int i = 0; i < 200000; ++i) {
        char text[40];
        // Each draw has its own statement, which fixes their order and so the sequence of test
        // numbers. Whole numbers run up to 19999999, past 2^24 = 16777216, where floats can no
        // longer hold each integer and rounding matters.
        unsigned whole = random() % 20000000U;
        unsigned fraction = random() % 1000U;
        int decimals = static_cast<int>(random() % 4U);
        if (decimals == 0) {
            std::snprintf(text, sizeof text, "%u", whole);
        } else {
            // The fraction is padded with zeros to the chosen number of decimals: whole 12345678,
            // fraction 905 and two decimals give "12345.05".
            std::snprintf(text, sizeof text, "%u.%0*u", whole / 1000U, decimals,
                          fraction % (decimals == 1   ? 10U
                                      : decimals == 2 ? 100U
                                                      : 1000U));
        }
        float value = 0;
        int in_range = 0;
        const char* end = convert_decimal(text, &value, &in_range);
        // Compared for exact equality, since a result one float away would already be wrong. The
        // assertion ends the test at the first mismatch instead of reporting thousands.
        ASSERT_EQ(value, std::strtof(text, nullptr)) << text;
        ASSERT_EQ(*end, '\0') << text;
        ASSERT_EQ(in_range, 1) << text;
    }
}

TEST(ConvertDecimal, StopsAtTheFirstCharacterThatCannotContinueTheNumber)
{
    // `length` is the number of characters consumed. An exponent without digits is given back, so
    // "1e+" consumes 1, and text without a number consumes nothing and yields 0. 16777217 is 2^24
    // + 1, halfway between two floats, and rounds to the even one, 16777216.
    struct {
        const char* text;
        std::size_t length;
        float value;
    } cases[] = {
        {"12.5x", 4, 12.5F},
        {"1e5", 3, 1e5F},
        {"1e+", 1, 1.0F},
        {"-0.25 m", 5, -0.25F},
        {".", 0, 0.0F},
        {"+", 0, 0.0F},
        {"x1", 0, 0.0F},
        {"3.e2", 4, 300.0F},
        {"-.5x", 3, -0.5F},
        {"+2.25", 5, 2.25F},
        {"7.", 2, 7.0F},
        {"2e", 1, 2.0F},
        {"1.5e+2", 6, 150.0F},
        {"1.5E-2", 6, 0.015F},
        {"2E5x", 3, 2e5F},
        // Past the digits the quick path keeps exact: the full conversion's value.
        {"12345678", 8, 12345678.0F},
        {"16777217", 8, 16777216.0F},
        {"0.12345678901", 13, 0.12345678901F},
    };
    for (const auto& c : cases) {
        float value = -1;
        int in_range = 0;
        const char* end = convert_decimal(c.text, &value, &in_range);
        EXPECT_EQ(static_cast<std::size_t>(end - c.text), c.length) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
}

TEST(ConvertDecimal, TakesANumberBeyondEveryPrecisionAsInfinityOrZeroOfItsSign)
{
    const struct {
        std::string text;
        float value;
    } cases[] = {
        {"1" + std::string(60, '0'), std::numeric_limits<float>::infinity()},
        {"0." + std::string(60, '0') + "1", 0.0F},
        {"1e99999", std::numeric_limits<float>::infinity()},
        {"-1e99999", -std::numeric_limits<float>::infinity()},
        {"1e-99999", 0.0F},
        {"-1e-99999", -0.0F},
        {"1e39", std::numeric_limits<float>::infinity()},
        {"1e-50", 0.0F},
    };
    for (const auto& c : cases) {
        float value = 1;
        int in_range = 1;
        const char* end = convert_decimal(c.text.c_str(), &value, &in_range);
        EXPECT_EQ(in_range, 0) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
        // The equality above treats -0.0 and 0.0 as the same, so the sign needs its own check.
        EXPECT_EQ(std::signbit(value), std::signbit(c.value)) << c.text;
        // An out-of-range number is still consumed to its end; only `in_range` reports the
        // problem.
        EXPECT_EQ(*end, '\0') << c.text;
    }
    // Below the smallest normal value, not zero: out of range, though near it.
    float value = 0;
    int in_range = 1;
    convert_decimal("1e-39", &value, &in_range);
    EXPECT_EQ(in_range, 0);
    EXPECT_LT(std::fabs(value), FLT_MIN);
}

TEST(ReadChoice, JudgesTheFirstCharacterOnly)
{
    // 1 stands for the first letter passed to `read_choice`, 0 for the second. Case is ignored,
    // but a leading blank is not skipped and is refused as the first character.
    struct {
        const char* answer;
        int expected; // -1: refused
    } cases[] = {
        {"c", 1}, {"C", 1}, {"ctc", 1}, {"abs", 0}, {"A", 0}, {"x", -1}, {"", -1}, {" c", -1},
    };
    for (const auto& c : cases) {
        int value = 0;
        std::string output =
            converse(std::string(c.answer) + "\nA\n", [&] { value = read_choice("S: ", 'C', 'A'); });
        if (c.expected >= 0) {
            EXPECT_EQ(value, c.expected) << c.answer;
            EXPECT_EQ(output, "S: ") << c.answer;
        } else {
            EXPECT_EQ(value, 0) << c.answer;
            EXPECT_EQ(output, "S: " + refusal + "S: ") << c.answer;
        }
    }
}

TEST(ReadChoice, AtEndOfInputAnswersNo)
{
    // Starts at 1 so that the 0 must come from the call: at the end of input the second letter is
    // the answer.
    int value = 1;
    std::string output = converse("", [&] { value = read_choice("Q: ", 'Y', 'N'); });
    EXPECT_EQ(value, 0);
    EXPECT_EQ(output, "Q: ");
}

TEST(ReadUnit, KnowsFeetAndMeters)
{
    struct {
        const char* answer;
        const char* unit; // null: refused
    } cases[] = {
        {"meters", "METER"}, {"M", "METER"},  {"f", "FEET"}, {"Feet", "FEET"},
        {"yards", nullptr},  {" f", nullptr}, {"", nullptr},
    };
    for (const auto& c : cases) {
        // The answer is replaced by a fixed spelling, "METER" or "FEET"; the longer one takes six
        // bytes with its terminator.
        char unit[8] = "xxxxxxx";
        std::string output = converse(std::string(c.answer) + "\nm\n", [&] { read_unit("U: ", unit); });
        if (c.unit != nullptr) {
            EXPECT_STREQ(unit, c.unit) << c.answer;
            EXPECT_EQ(output, "U: ") << c.answer;
        } else {
            EXPECT_STREQ(unit, "METER") << c.answer;
            EXPECT_EQ(output, "U: " + refusal + "U: ") << c.answer;
        }
    }
}

TEST(WaitForEnter, TakesOneCharacterAndLeavesTheRestOfTheLine)
{
    int got = 0;
    std::string rest;
    // A character other than Enter also ends the wait. What follows it stays in the input and
    // would be read by the next prompt.
    std::string output = converse("xdata\n", [&] {
        got = wait_for_enter();
        rest = rest_of_input();
    });
    EXPECT_EQ(got, 'x');
    EXPECT_EQ(rest, "data\n");
    EXPECT_EQ(output, "\nPlease press the Enter key to continue..\n");
}

TEST(WaitForEnter, AtEndOfInputReturnsEofAndWritesNothingMore)
{
    int first = 0;
    int second = 0;
    std::string output = converse("", [&] {
        first = wait_for_enter();
        // As with `read_word`, a call after the end of input writes nothing, so the message
        // appears once for two calls.
        second = wait_for_enter();
    });
    EXPECT_EQ(first, EOF);
    EXPECT_EQ(second, EOF);
    EXPECT_EQ(output, "\nPlease press the Enter key to continue..\n");
}
