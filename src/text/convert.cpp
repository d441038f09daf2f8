#include "text/convert.h"

#include "text/latin1.h"

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

static bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

char ascii_upper(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string ascii_upper_text(const std::string& text)
{
    std::string out;
    for (char c : text) {
        out += ascii_upper(c);
    }
    return out;
}

bool ends_with_any_case(const std::string& text, const char* suffix)
{
    std::size_t n = std::strlen(suffix);
    if (text.size() < n) {
        return false;
    }
    for (std::size_t i = 0; i < n; ++i) {
        if (ascii_upper(text[text.size() - n + i]) != ascii_upper(suffix[i])) {
            return false;
        }
    }
    return true;
}

char shown_char(char c)
{
    auto code = static_cast<unsigned char>(c);
    bool control = (code < 32 && c != '\t') || (code >= 127 && code <= 0x9F);
    return control ? '?' : c;
}

std::int16_t text_to_int(const char* text)
{
    while (is_white_space(*text)) {
        ++text;
    }
    bool negative = false;
    if (*text == '+' || *text == '-') {
        negative = *text == '-';
        ++text;
    }
    std::uint32_t value = 0; // unsigned, so that long numbers wrap instead of overflowing
    for (; is_digit(*text); ++text) {
        value = value * 10U + static_cast<std::uint32_t>(*text - '0');
    }
    if (negative) {
        value = 0U - value;
    }
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(value & 0xFFFFU));
}

int take_word(const char* text, char* dest, int size)
{
    int length = 0;
    while (length < size - 1 && text[length] != '\0' && text[length] != ' ') {
        dest[length] = ascii_upper(text[length]);
        ++length;
    }
    dest[length] = '\0';
    return length;
}

// Finds the end of the decimal number at `text`: sign, digits with an
// optional point, and an exponent only when digits follow the e.  Returns
// `text` itself when no digit is there.
static const char* decimal_end(const char* text)
{
    const char* p = text;
    if (*p == '+' || *p == '-') {
        ++p;
    }
    const char* digits = p;
    while (is_digit(*p)) {
        ++p;
    }
    bool any_digit = p != digits;
    if (*p == '.') {
        ++p;
        const char* fraction = p;
        while (is_digit(*p)) {
            ++p;
        }
        any_digit = any_digit || p != fraction;
    }
    if (!any_digit) {
        return text;
    }
    if (*p == 'e' || *p == 'E') {
        const char* q = p + 1;
        if (*q == '+' || *q == '-') {
            ++q;
        }
        if (is_digit(*q)) {
            while (is_digit(*q)) {
                ++q;
            }
            p = q;
        }
    }
    return p;
}

// Converts a plain number of at most 7 significant digits and 10 decimals
// without a full conversion: both operands are exact in single precision, so
// one division rounds correctly.  Returns false when the text is not that
// plain.
static bool quick_decimal(const char* text, const char* end, float* value)
{
    static constexpr float powers[] = {1e0F, 1e1F, 1e2F, 1e3F, 1e4F, 1e5F, 1e6F, 1e7F, 1e8F, 1e9F, 1e10F};
    const char* p = text;
    bool negative = *p == '-';
    if (*p == '+' || *p == '-') {
        ++p;
    }
    std::uint32_t mantissa = 0;
    int decimals = -1;
    for (; p != end; ++p) {
        if (*p == '.') {
            decimals = 0;
            continue;
        }
        if (!is_digit(*p) || mantissa > 1600000U) {
            return false; // an exponent, or too many digits to stay exact
        }
        mantissa = mantissa * 10U + static_cast<std::uint32_t>(*p - '0');
        if (decimals >= 0) {
            ++decimals;
        }
        if (decimals > 10) {
            return false;
        }
    }
    if (mantissa > (1U << 24)) {
        return false;
    }
    float result = static_cast<float>(mantissa) / powers[decimals < 0 ? 0 : decimals];
    *value = negative ? -result : result;
    return true;
}

// True when the exponent of the number from `digits` to `end` has a minus.
static bool exponent_is_negative(const char* digits, const char* end)
{
    for (const char* p = digits; p != end; ++p) {
        if (*p == 'e' || *p == 'E') {
            return p + 1 != end && p[1] == '-';
        }
    }
    return false;
}

// What a number beyond single precision is taken as: an infinity of its sign
// when it is too large, a zero of its sign when it is too small.  A line
// holds at most 127 characters, so the digits alone never leave double
// precision and the double reading tells which.
static float out_of_range_value(const char* digits, const char* end)
{
    double wide = 0.0;
    std::from_chars_result read = std::from_chars(digits, end, wide);
    bool negative = *digits == '-';
    bool large = read.ec == std::errc{} ? std::fabs(wide) > FLT_MAX : !exponent_is_negative(digits, end);
    float magnitude = large ? std::numeric_limits<float>::infinity() : 0.0F;
    return negative ? -magnitude : magnitude;
}

const char* convert_decimal(const char* text, float* value, int* in_range)
{
    *value = 0.0F;
    *in_range = 1;
    const char* end = decimal_end(text);
    if (end == text) {
        return text;
    }
    if (quick_decimal(text, end, value)) {
        return end;
    }
    // The C locale's reading whatever the process's locale: a decimal comma
    // must never change what a file or an answer means.
    const char* digits = *text == '+' ? text + 1 : text;
    std::from_chars_result read = std::from_chars(digits, end, *value);
    if (read.ec == std::errc::result_out_of_range) {
        *value = out_of_range_value(digits, end);
    }
    if (read.ec != std::errc{} || (*value != 0.0F && std::fabs(*value) < FLT_MIN)) {
        *in_range = 0;
    }
    return end;
}

std::size_t format_fixed(double value, int decimals, char* out)
{
    std::to_chars_result written =
        std::to_chars(out, out + FIXED_TEXT_MAX, value, std::chars_format::fixed, decimals);
    return written.ec == std::errc{} ? static_cast<std::size_t>(written.ptr - out) : 0;
}

std::string fixed_text(double value, int decimals)
{
    char text[FIXED_TEXT_MAX];
    return {text, format_fixed(value, decimals, text)};
}

bool read_double(const std::string& text, double* value)
{
    const char* begin = text.c_str();
    const char* end = begin + text.size();
    std::from_chars_result read = std::from_chars(*begin == '+' ? begin + 1 : begin, end, *value);
    return read.ec == std::errc{} && read.ptr == end;
}

// The length of the UTF-8 character of two to four bytes at `text` that is
// no C1 control, or 0.
static std::size_t utf8_character(const char* text)
{
    // A NUL is no continuation byte: the reader stops at it, never past the text's end.
    std::size_t length = utf8_sequence_at(text, 4);
    return length < 2 || starts_utf8_control(text) ? 0 : length;
}

std::string shown(const char* text)
{
    std::string out;
    for (const char* p = text; *p != '\0';) {
        std::size_t character = utf8_character(p);
        if (character > 0) {
            out.append(p, character); // a letter of the system's own text, kept whole
            p += character;
            continue;
        }
        out += next_shown(&p);
    }
    return out;
}

std::string shown_lines(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (const char* p = text.c_str(); p < text.c_str() + text.size();) {
        out += next_shown(&p, "\n\r");
    }
    return out;
}

std::string quoted_input(const std::string& text)
{
    std::string cut = text.substr(0, QUOTED_INPUT_MAX);
    // A character of UTF-8 is never cut in two.
    while (cut.size() < text.size() && !cut.empty() &&
           (static_cast<unsigned char>(text[cut.size()]) & 0xC0U) == 0x80U) {
        cut.pop_back();
    }
    return "'" + shown(cut.c_str()) + (cut.size() < text.size() ? "'... (cut)" : "'");
}

// The edits of one character that make `a` into `b`, case aside.
static std::size_t edit_distance(const std::string& a, const std::string& b)
{
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) {
        row[j] = j;
    }
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            std::size_t above = row[j];
            std::size_t same = ascii_upper(a[i - 1]) == ascii_upper(b[j - 1]) ? 0 : 1;
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + same});
            diagonal = above;
        }
    }
    return row[b.size()];
}

std::string did_you_mean(const std::string& text, const std::vector<std::string>& words)
{
    if (text.size() > 64) {
        return ""; // nothing that long was meant as a name
    }
    const std::string* nearest = nullptr;
    std::size_t best = 0;
    for (const std::string& word : words) {
        std::size_t distance = edit_distance(text, word);
        if (nearest == nullptr || distance < best) {
            nearest = &word;
            best = distance;
        }
    }
    std::size_t near_enough = std::max<std::size_t>(2, text.size() / 3);
    return nearest != nullptr && best <= near_enough ? " (did you mean '" + *nearest + "'?)" : "";
}

std::string counted(long count, const char* noun)
{
    return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

int digit_value(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return 99;
}
