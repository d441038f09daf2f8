#include "datafile/line_scan.h"

#include <cmath>
#include <cstring>

#include "blocks/fields.h"
#include "platform/textfile.h"
#include "text/convert.h"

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
