#include "datafile/usual_line.h"

#include <bit>
#include <cstring>

#include "blocks/fields.h"
#include "platform/textfile.h"
#include "text/convert.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#if defined(__SIZEOF_INT128__)

// The bytes of a usual line a scan looks at, and a bit for each of them.
static constexpr std::size_t usual_span = 128;
__extension__ typedef unsigned __int128 byte_mask;

// What a line's bytes are, up to its end, a bit for each byte, and for each
// byte the value of a field of one or two digits that would begin there
// (garbage where none does).
struct line_classes {
    std::size_t length; // bytes before the first CR or LF
    byte_mask space;    // ' '
    byte_mask digit;    // '0' to '9'
    byte_mask zero;     // '0'
    byte_mask control;  // codes 0 to 31
    unsigned char value[usual_span];
};

// The bits of one kind of 16 bytes.
struct chunk_bits {
    std::uint64_t space, digit, zero, control, end;
};

#if defined(__SSE2__)

// Classifies the 16 bytes at `p` and writes their values to `value`.
static chunk_bits classify_chunk(const unsigned char* p, unsigned char* value)
{
    __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 1));
    // Bytes from 128 up compare as negative: never digits, never control codes.
    auto is_digit = [](__m128i b) {
        return _mm_and_si128(_mm_cmpgt_epi8(b, _mm_set1_epi8('0' - 1)),
                             _mm_cmplt_epi8(b, _mm_set1_epi8('9' + 1)));
    };
    auto bits = [](__m128i m) {
        return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(m)));
    };
    __m128i control =
        _mm_and_si128(_mm_cmpgt_epi8(bytes, _mm_set1_epi8(-1)), _mm_cmplt_epi8(bytes, _mm_set1_epi8(' ')));
    __m128i end =
        _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\r')), _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n')));
    // One digit, or ten times it and the next when a digit follows.
    __m128i units = _mm_sub_epi8(bytes, _mm_set1_epi8('0'));
    __m128i twice = _mm_add_epi8(units, units);
    __m128i eight_times = _mm_add_epi8(_mm_add_epi8(twice, twice), _mm_add_epi8(twice, twice));
    __m128i pair = _mm_add_epi8(_mm_add_epi8(eight_times, twice), _mm_sub_epi8(next, _mm_set1_epi8('0')));
    __m128i two = is_digit(next);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(value),
                     _mm_or_si128(_mm_and_si128(two, pair), _mm_andnot_si128(two, units)));
    return {bits(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(' '))), bits(is_digit(bytes)),
            bits(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('0'))), bits(control), bits(end)};
}

#else

static chunk_bits classify_chunk(const unsigned char* p, unsigned char* value)
{
    chunk_bits c{};
    auto is_digit = [](unsigned char b) { return b >= '0' && b <= '9'; };
    for (int i = 0; i < 16; ++i) {
        unsigned char b = p[i];
        std::uint64_t bit = std::uint64_t{1} << i;
        c.space |= b == ' ' ? bit : 0;
        c.digit |= is_digit(b) ? bit : 0;
        c.zero |= b == '0' ? bit : 0;
        c.control |= b < ' ' ? bit : 0;
        c.end |= b == '\r' || b == '\n' ? bit : 0;
        auto units = static_cast<unsigned char>(b - '0');
        value[i] = is_digit(p[i + 1]) ? static_cast<unsigned char>(units * 10 + (p[i + 1] - '0')) : units;
    }
    return c;
}

#endif

// Classifies the bytes at `p` up to the first CR or LF, 16 at a time.
// Returns false when there is none among the first `usual_span`.
static bool classify_line(const unsigned char* p, line_classes* line)
{
    std::uint64_t space[2] = {};
    std::uint64_t digit[2] = {};
    std::uint64_t zero[2] = {};
    std::uint64_t control[2] = {};
    std::size_t chunk = 0;
    for (; chunk < usual_span / 16; ++chunk) {
        chunk_bits c = classify_chunk(p + 16 * chunk, line->value + 16 * chunk);
        std::size_t half = chunk / 4;
        unsigned shift = 16 * (chunk % 4);
        space[half] |= c.space << shift;
        digit[half] |= c.digit << shift;
        zero[half] |= c.zero << shift;
        control[half] |= c.control << shift;
        if (c.end != 0) {
            line->length = 16 * chunk + static_cast<std::size_t>(std::countr_zero(c.end));
            break;
        }
    }
    auto join = [](const std::uint64_t* halves) {
        return halves[0] | static_cast<byte_mask>(halves[1]) << 64;
    };
    line->space = join(space);
    line->digit = join(digit);
    line->zero = join(zero);
    line->control = join(control);
    return chunk < usual_span / 16;
}

// The lowest bit set of `m`, which is not zero.
static std::size_t lowest(byte_mask m)
{
    auto low = static_cast<std::uint64_t>(m);
    return low != 0 ? static_cast<std::size_t>(std::countr_zero(low))
                    : 64 + static_cast<std::size_t>(std::countr_zero(static_cast<std::uint64_t>(m >> 64)));
}

// The positions of the bits of `m`, at most 64 of them, in order, into `at`.
// Returns how many there are.
static int positions(byte_mask m, std::uint8_t* at)
{
    int count = 0;
    for (auto bits = static_cast<std::uint64_t>(m); bits != 0; bits &= bits - 1) {
        at[count++] = static_cast<std::uint8_t>(std::countr_zero(bits));
    }
    for (auto bits = static_cast<std::uint64_t>(m >> 64); bits != 0 && count < 64; bits &= bits - 1) {
        at[count++] = static_cast<std::uint8_t>(64 + std::countr_zero(bits));
    }
    return count;
}

// Converts the `n` bytes at `p`, followed by a blank, when they are a
// length of 1 to 7 digits with at most one decimal point among them, as the
// general scan converts it.  Returns false for anything else.
static bool usual_length(const unsigned char* p, std::size_t n, float* length)
{
    std::size_t digits = 0;
    std::size_t points = 0;
    for (std::size_t i = 0; i < n; ++i) {
        digits += p[i] >= '0' && p[i] <= '9' ? 1 : 0;
        points += p[i] == '.' ? 1 : 0;
    }
    if (digits + points != n || points > 1 || digits == 0 || digits > 7) {
        return false;
    }
    int in_range = 1;
    convert_decimal(reinterpret_cast<const char*>(p), length, &in_range);
    return true;
}

std::size_t scan_usual_line(const char* text, block* record)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    line_classes line;
    if (!classify_line(p, &line) || line.length == 0) {
        return 0;
    }
    std::size_t length = line.length;
    byte_mask inside = (static_cast<byte_mask>(1) << length) - 1;
    byte_mask word = ~line.space & inside;
    byte_mask starts = word & ~(word << 1);
    byte_mask ends = word & ~(word >> 1);
    // No control code in the text, no blank first or last.
    if ((line.control & inside) != 0 || (starts & 1) == 0 || ((word >> (length - 1)) & 1) == 0) {
        return 0;
    }
    std::uint8_t at[64];
    if (positions(starts, at) != FIELD_COUNT) {
        return 0;
    }
    // From the fourth word on, integers of one or two digits, and no leading zero.
    byte_mask tail = inside & ~((static_cast<byte_mask>(1) << at[3]) - 1);
    byte_mask digit = line.digit;
    if ((tail & ~(digit | line.space)) != 0 || (digit & (digit >> 1) & (digit >> 2) & tail) != 0 ||
        (starts & (digit >> 1) & line.zero & tail) != 0) {
        return 0;
    }
    std::size_t name = lowest(ends) + 1;
    ends &= ends - 1;
    std::size_t number = lowest(ends) + 1 - at[1];
    ends &= ends - 1;
    std::size_t unit = lowest(ends) + 1 - at[2];
    std::size_t taken = p[length] == '\n' ? length + 1 : (p[length + 1] == '\n' ? length + 2 : 0);
    if (name >= sizeof record->name || unit >= sizeof record->unit || taken == 0 ||
        !usual_length(p + at[1], number, &record->length)) {
        return 0;
    }
    std::memcpy(record->name, p, name);
    record->name[name] = '\0';
    std::memcpy(record->unit, p + at[2], unit);
    record->unit[unit] = '\0';
    std::int16_t values[INTEGER_COUNT];
    for (int field = FIRST_INTEGER_FIELD; field < FIELD_COUNT; ++field) {
        values[field - FIRST_INTEGER_FIELD] = line.value[at[field]];
    }
    set_record_integers(record, values);
    return taken;
}

#else

std::size_t scan_usual_line(const char* text, block* record)
{
    (void)text;
    (void)record;
    return 0; // every line takes the general scan
}

#endif
