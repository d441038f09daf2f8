#include "text/convert.h"

#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>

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
        if (decimals >= 0 && ++decimals > 10) {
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
    char number[LINE_SIZE];
    std::size_t length = static_cast<std::size_t>(end - text);
    if (length >= sizeof number) {
        length = sizeof number - 1; // a line never holds more; the digits cut are insignificant
    }
    std::memcpy(number, text, length);
    number[length] = '\0';
    errno = 0;
    *value = std::strtof(number, nullptr);
    if (errno == ERANGE || !std::isfinite(*value) || (*value != 0.0F && std::fabs(*value) < FLT_MIN)) {
        *in_range = 0;
    }
    return end;
}
