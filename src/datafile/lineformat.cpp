#include "datafile/lineformat.h"

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "dialogue/prompt.h"
#include "platform/textfile.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// ---- collecting words -------------------------------------------------------

void line_words_start(line_words* words)
{
    words->count = 0;
    words->in_word = false;
    words->more = false;
    words->nul = false;
    words->word_length = 0;
    words->used = 0;
    std::memset(words->text, 0, 3);
}

static void end_word(line_words* words)
{
    words->in_word = false;
}

static void add_byte(line_words* words, char c)
{
    if (!words->in_word) {
        if (words->count == FIELD_COUNT + 1) {
            words->more = true;
            return;
        }
        if (words->count > 0) {
            words->text[words->used++] = ' ';
        }
        ++words->count;
        words->in_word = true;
        words->word_length = 0;
    }
    if (words->word_length == WORD_LIMIT) {
        // A NUL byte after the word tells the scan it was read only in part.
        words->text[words->used++] = '\0';
        ++words->word_length;
        return;
    }
    if (words->word_length < WORD_LIMIT) {
        words->text[words->used++] = c;
        ++words->word_length;
    }
}

void line_words_add(line_words* words, const char* text, std::size_t length)
{
    // The byte after the text stays a terminator, so no number is read past its end.
    for (std::size_t i = 0; i < length; ++i) {
        char c = text[i];
        if (c == '\0') {
            words->nul = true;
            end_word(words);
        } else if (is_white_space(c)) {
            end_word(words);
        } else {
            add_byte(words, c);
        }
    }
    std::memset(words->text + words->used, 0, 3);
}

line_text line_words_text(const line_words* words)
{
    return {words->text, words->used, words->more, words->nul};
}

// ---- scanning the words -----------------------------------------------------

namespace {

// Where the scan stands in a line's text.
struct cursor {
    const char* at;
    const char* end;
};

} // namespace

static void note(line_report* report, int field, line_problem_kind kind)
{
    if (report != nullptr && report->count < FIELD_COUNT + 2) {
        report->problems[report->count++] = {static_cast<std::uint8_t>(field), kind};
    }
}

// White space, and the NUL byte that marks a word read only in part.
static bool is_separator(char c)
{
    return is_white_space(c) || c == '\0';
}

// Skips white space ("a blank of the format matches any run of white
// space").  Returns false when the line has nothing more.
static bool skip_space(cursor* c)
{
    while (c->at < c->end && is_separator(*c->at)) {
        ++c->at;
    }
    return c->at < c->end;
}

bool line_is_blank(const line_text* line)
{
    cursor c{line->text, line->text + line->length};
    return !skip_space(&c);
}

// True when the scan stands at the mark of a word read only in part.
static bool at_cut_mark(const cursor* c)
{
    return c->at < c->end && *c->at == '\0';
}

// "%s" into a field of `size` bytes: the rest of the word, cut to the field.
static bool scan_word(cursor* c, char* dest, std::size_t size, int field, line_report* report)
{
    if (!skip_space(c)) {
        note(report, field, PROBLEM_MISSING);
        return false;
    }
    const char* start = c->at;
    while (c->at < c->end && !is_separator(*c->at)) {
        ++c->at;
    }
    auto length = static_cast<std::size_t>(c->at - start);
    std::size_t kept = length < size - 1 ? length : size - 1;
    std::memcpy(dest, start, kept);
    dest[kept] = '\0';
    if (kept < length || at_cut_mark(c)) {
        note(report, field, PROBLEM_CUT);
    }
    return true;
}

// Notes a number that stands at the end of a word that was read only in part.
static void note_overlong(const cursor* c, int field, line_report* report)
{
    if (at_cut_mark(c)) {
        note(report, field, PROBLEM_TOO_LONG);
    }
}

// "%f": a decimal real; one beyond single precision does not match, so that
// no infinity is ever stored and written.
static bool scan_real(cursor* c, float* dest, int field, line_report* report)
{
    if (!skip_space(c)) {
        note(report, field, PROBLEM_MISSING);
        return false;
    }
    float value = 0.0F;
    int in_range = 1;
    const char* end = convert_decimal(c->at, &value, &in_range);
    if (end == c->at) {
        note(report, field, PROBLEM_NOT_A_NUMBER);
        return false;
    }
    if (std::isinf(value)) {
        note(report, field, PROBLEM_NOT_FINITE);
        return false;
    }
    *dest = value;
    c->at = end;
    note_overlong(c, field, report);
    return true;
}

static int digit_value(char c)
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

// "%i": optional sign, then hexadecimal after 0x, octal after 0, else
// decimal; the value wraps as a 32-bit integer and its low 16 bits are
// stored.
static bool scan_integer(cursor* c, std::int16_t* dest, int field, line_report* report)
{
    if (!skip_space(c)) {
        note(report, field, PROBLEM_MISSING);
        return false;
    }
    const char* p = c->at;
    // The usual column: one or two decimal digits, told apart without a
    // branch, which random data would mispredict.  The bytes after a line's
    // text are never digits and stay readable (see line_text).
    auto a = static_cast<unsigned>(static_cast<unsigned char>(p[0])) - '0';
    auto b = static_cast<unsigned>(static_cast<unsigned char>(p[1])) - '0';
    auto d = static_cast<unsigned>(static_cast<unsigned char>(p[2])) - '0';
    bool one = (a <= 9) & (b > 9) & ((a != 0) | ((p[1] | 0x20) != 'x'));
    bool two = (a - 1 <= 8) & (b <= 9) & (d > 9);
    if (one | two) {
        auto wide = static_cast<unsigned>(two);
        *dest = static_cast<std::int16_t>(a + wide * (9 * a + b));
        c->at = p + 1 + wide;
        return true;
    }
    bool negative = *p == '-';
    if (*p == '+' || *p == '-') {
        ++p;
    }
    int base = 10;
    if (*p == '0') {
        base = 8;
        if ((p[1] == 'x' || p[1] == 'X') && digit_value(p[2]) < 16) {
            base = 16;
            p += 2;
        }
    } else if (!(*p >= '1' && *p <= '9')) {
        note(report, field, PROBLEM_NOT_A_NUMBER);
        return false;
    }
    std::uint32_t value = 0; // unsigned, so that long numbers wrap instead of overflowing
    bool beyond = false;     // the number has left the 16-bit range for good
    for (; digit_value(*p) < base; ++p) {
        value = value * static_cast<std::uint32_t>(base) + static_cast<std::uint32_t>(digit_value(*p));
        beyond = beyond || value > 0x10000U;
    }
    bool fits = !beyond && value <= (negative ? 0x8000U : 0x7FFFU);
    if (negative) {
        value = 0U - value;
    }
    *dest = static_cast<std::int16_t>(static_cast<std::uint16_t>(value & 0xFFFFU));
    c->at = p;
    if (!fits) {
        note(report, field, PROBLEM_WRAPPED);
    }
    note_overlong(c, field, report);
    return true;
}

// Where each of the 27 integer columns is kept in a record.
static constexpr std::size_t integer_columns[27] = {
    offsetof(block, through_signal),
    offsetof(block, through_speed),
    offsetof(block, through_direction),
    offsetof(block, left_part),
    offsetof(block, right_part),
    offsetof(block, top_part),
    offsetof(block, bottom_part),
    offsetof(block, cross.exists),
    offsetof(block, cross.signal),
    offsetof(block, cross.speed),
    offsetof(block, cross.direction),
    offsetof(block, left_to_top.exists),
    offsetof(block, left_to_top.signal),
    offsetof(block, left_to_top.speed),
    offsetof(block, left_to_top.direction),
    offsetof(block, right_to_top.exists),
    offsetof(block, right_to_top.signal),
    offsetof(block, right_to_top.speed),
    offsetof(block, right_to_top.direction),
    offsetof(block, left_to_bottom.exists),
    offsetof(block, left_to_bottom.signal),
    offsetof(block, left_to_bottom.speed),
    offsetof(block, left_to_bottom.direction),
    offsetof(block, right_to_bottom.exists),
    offsetof(block, right_to_bottom.signal),
    offsetof(block, right_to_bottom.speed),
    offsetof(block, right_to_bottom.direction),
};

static_assert(offsetof(block, through_direction) - offsetof(block, through_signal) == 4 &&
                  offsetof(block, right_to_bottom.direction) - offsetof(block, left_part) == 46,
              "the integers stand in two runs: the through track, then the parts and side tracks");

std::int16_t record_integer(const block* record, int field)
{
    std::int16_t value = 0;
    std::memcpy(&value, reinterpret_cast<const unsigned char*>(record) + integer_columns[field - 3],
                sizeof value);
    return value;
}

void set_record_integer(block* record, int field, std::int16_t value)
{
    std::memcpy(reinterpret_cast<unsigned char*>(record) + integer_columns[field - 3], &value, sizeof value);
}

static int scan_fields(cursor* c, block* record, line_report* report)
{
    if (!scan_word(c, record->name, sizeof record->name, 0, report)) {
        return 0;
    }
    if (!scan_real(c, &record->length, 1, report)) {
        return 1;
    }
    if (!scan_word(c, record->unit, sizeof record->unit, 2, report)) {
        return 2;
    }
    for (int field = 3; field < FIELD_COUNT; ++field) {
        std::int16_t value = 0;
        if (!scan_integer(c, &value, field, report)) {
            return field;
        }
        set_record_integer(record, field, value);
    }
    return FIELD_COUNT;
}

// ---- the usual line ----------------------------------------------------------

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
    std::int16_t values[FIELD_COUNT - 3];
    for (int field = 3; field < FIELD_COUNT; ++field) {
        values[field - 3] = line.value[at[field]];
    }
    std::memcpy(&record->through_signal, values, 3 * sizeof values[0]);
    std::memcpy(&record->left_part, values + 3, (FIELD_COUNT - 6) * sizeof values[0]);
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

int scan_text(const line_text* line, block* record, line_report* report)
{
    if (report != nullptr) {
        report->fields = 0;
        report->blank = false;
        report->count = 0;
    }
    cursor c{line->text, line->text + line->length};
    if (!skip_space(&c)) {
        if (report != nullptr) {
            report->blank = true;
        }
        if (line->nul) {
            note(report, FIELD_COUNT, PROBLEM_NUL_BYTE);
        }
        return 0; // white space holds nothing and loses nothing
    }
    int fields = scan_fields(&c, record, report);
    if (fields == FIELD_COUNT && (skip_space(&c) || line->more)) {
        note(report, FIELD_COUNT, PROBLEM_TEXT_AFTER);
    }
    if (line->nul) {
        note(report, FIELD_COUNT, PROBLEM_NUL_BYTE);
    }
    if (report != nullptr) {
        report->fields = fields;
    }
    return fields;
}

int scan_words(const line_words* words, block* record, line_report* report)
{
    line_text line = line_words_text(words);
    return scan_text(&line, record, report);
}

int scan_line(const char* line, block* record, line_report* report)
{
    line_words words;
    line_words_start(&words);
    std::size_t length = std::strlen(line);
    if (length > 0 && line[length - 1] == '\n') {
        --length;
    }
    // Carriage returns are no part of a line's text.
    for (std::size_t start = 0; start < length;) {
        const char* found = static_cast<const char*>(std::memchr(line + start, '\r', length - start));
        std::size_t end = found == nullptr ? length : static_cast<std::size_t>(found - line);
        line_words_add(&words, line + start, end - start);
        start = end + 1;
    }
    return scan_words(&words, record, report);
}

bool line_is_faithful(const line_report* report)
{
    return report->count == 0 && (report->blank || report->fields == FIELD_COUNT);
}

static const char* const field_names[FIELD_COUNT] = {
    "name",
    "length",
    "unit",
    "through_signal",
    "through_speed",
    "through_direction",
    "left_part",
    "right_part",
    "top_part",
    "bottom_part",
    "cross_exists",
    "cross_signal",
    "cross_speed",
    "cross_direction",
    "left_to_top_exists",
    "left_to_top_signal",
    "left_to_top_speed",
    "left_to_top_direction",
    "right_to_top_exists",
    "right_to_top_signal",
    "right_to_top_speed",
    "right_to_top_direction",
    "left_to_bottom_exists",
    "left_to_bottom_signal",
    "left_to_bottom_speed",
    "left_to_bottom_direction",
    "right_to_bottom_exists",
    "right_to_bottom_signal",
    "right_to_bottom_speed",
    "right_to_bottom_direction",
};

const char* field_name(int field)
{
    return field >= 0 && field < FIELD_COUNT ? field_names[field] : "end of line";
}

// ---- writing ----------------------------------------------------------------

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
        int written = std::snprintf(out, 64, "%.2f", static_cast<double>(length));
        return written > 0 ? static_cast<std::size_t>(written) : 0;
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
    std::int16_t values[FIELD_COUNT - 3];
    std::memcpy(values, &record->through_signal, 3 * sizeof values[0]);
    std::memcpy(values + 3, &record->left_part, (FIELD_COUNT - 6) * sizeof values[0]);
    for (std::int16_t value : values) {
        p = put_integer(p, value);
    }
    *p++ = '\n';
    return static_cast<std::size_t>(p - out);
}
