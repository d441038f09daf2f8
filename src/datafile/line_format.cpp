#include "datafile/line_format.h"

#include <cmath>
#include <cstring>

#include "blocks/fields.h"
#include "platform/textfile.h"
#include "text/convert.h"

// Copies a text field so that it reads back as the same single word.
// A name or unit as a word of the line: "-" for an empty one, and white
// space or Ctrl-Z inside one as "_", so that it reads back as one word.
// `text` holds a terminator within `size` bytes; `out` has room for `size`.
static char* put_word(char* out, const char* text, std::size_t size)
{
    if (text[0] == '\0') {
        *out++ = '-';
        return out;
    }
    const void* terminator = std::memchr(text, '\0', size - 1);
    std::size_t length = terminator != nullptr
                             ? static_cast<std::size_t>(static_cast<const char*>(terminator) - text)
                             : size - 1;
    std::memcpy(out, text, size); // what stands after the word is overwritten by what follows
    for (std::size_t i = 0; i < length; ++i) {
        auto c = static_cast<unsigned char>(out[i]);
        if (c <= ' ' && (is_white_space(out[i]) || c == TEXT_EOF_MARK)) {
            out[i] = '_';
        }
    }
    return out + length;
}

// The numbers 0 to 99 as two digits each.
struct digit_pairs {
    char text[100][2];
    constexpr digit_pairs() : text{}
    {
        for (int v = 0; v < 100; ++v) {
            text[v][0] = static_cast<char>('0' + v / 10);
            text[v][1] = static_cast<char>('0' + v % 10);
        }
    }
};
static constexpr digit_pairs pairs{};

// Writes the decimal digits of `value` so that they end just before `end`;
// returns where they begin.
static char* put_digits_before(char* end, std::uint64_t value)
{
    while (value >= 100) {
        end -= 2;
        std::memcpy(end, pairs.text[value % 100U], 2);
        value /= 100U;
    }
    if (value >= 10) {
        end -= 2;
        std::memcpy(end, pairs.text[value], 2);
        return end;
    }
    *--end = static_cast<char>('0' + value);
    return end;
}

static char* put_unsigned(char* out, std::uint64_t value)
{
    char digits[24];
    char* start = put_digits_before(digits + sizeof digits, value);
    auto count = static_cast<std::size_t>(digits + sizeof digits - start);
    std::memcpy(out, start, count);
    return out + count;
}

// The columns " 0" to " 99", four bytes each, and how many of them a
// column takes, so that the usual values are copied without a branch on
// their width.
struct small_numbers {
    char text[100][4];
    std::uint8_t width[100];
    constexpr small_numbers() : text{}, width{}
    {
        for (int v = 0; v < 100; ++v) {
            text[v][0] = ' ';
            text[v][1] = static_cast<char>(v < 10 ? '0' + v : '0' + v / 10);
            text[v][2] = static_cast<char>(v < 10 ? ' ' : '0' + v % 10);
            text[v][3] = ' ';
            width[v] = static_cast<std::uint8_t>(v < 10 ? 2 : 3);
        }
    }
};
static constexpr small_numbers small{};

static inline char* put_integer(char* out, std::int16_t value)
{
    if (static_cast<std::uint16_t>(value) < 100) {
        // The bytes after the number are overwritten by what follows.
        std::memcpy(out, small.text[value], 4);
        return out + small.width[value];
    }
    *out++ = ' ';
    if (value < 0) {
        *out++ = '-';
        return put_unsigned(out, static_cast<std::uint64_t>(-static_cast<std::int32_t>(value)));
    }
    return put_unsigned(out, static_cast<std::uint64_t>(value));
}

// The length in hundredths, when it is one that `put_hundredths` writes:
// finite, not negative and below 10^15, so that the product with 100 is
// exact in double precision and rounding it to an integer (ties to even)
// rounds as formatted output does.
static bool hundredths_of(float length, std::uint64_t* hundredths)
{
    if (!std::isfinite(length) || std::signbit(length) || length >= 1e15F) {
        return false;
    }
    *hundredths = static_cast<std::uint64_t>(std::nearbyint(static_cast<double>(length) * 100.0));
    return true;
}

// "%.2f" of a length of `hundredths`, ending just before `end`; returns
// where it begins.
static char* put_hundredths_before(char* end, std::uint64_t hundredths)
{
    end -= 2;
    std::memcpy(end, pairs.text[hundredths % 100U], 2);
    *--end = '.';
    return put_digits_before(end, hundredths / 100U);
}

std::size_t format_length(float length, char* out)
{
    std::uint64_t hundredths = 0;
    if (!hundredths_of(length, &hundredths)) {
        char text[FIXED_TEXT_MAX];
        std::size_t width = format_fixed(static_cast<double>(length), 2, text);
        std::memcpy(out, text, width); // a float holds at most 39 digits before the point
        return width;
    }
    char text[32];
    char* start = put_hundredths_before(text + sizeof text, hundredths);
    auto width = static_cast<std::size_t>(text + sizeof text - start);
    std::memcpy(out, start, width);
    return width;
}

// "%8.2f": right-aligned in eight characters.
static char* put_length(char* out, float length)
{
    char text[64];
    std::size_t width = format_length(length, text);
    std::memset(out, ' ', 8);
    std::size_t pad = width < 8 ? 8 - width : 0;
    std::memcpy(out + pad, text, width);
    return out + pad + width;
}

std::size_t format_record(const block* record, char* out)
{
    char* p = put_word(out, record->name, sizeof record->name);
    *p++ = ' ';
    p = put_length(p, record->length);
    *p++ = ' ';
    p = put_word(p, record->unit, sizeof record->unit);
    std::int16_t values[INTEGER_COUNT];
    record_integers(record, values);
    for (std::int16_t value : values) {
        p = put_integer(p, value);
    }
    *p++ = '\n';
    return static_cast<std::size_t>(p - out);
}
