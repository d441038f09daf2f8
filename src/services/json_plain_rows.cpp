#include "services/json_plain_rows.h"

#include <charconv>
#include <cstddef>

#include "services/json_pieces.h"
#include "services/json_row_events.h"
#include "text/latin1.h"

namespace {

// The scan's place in the text, and the events it tells.
struct plain_scan {
    std::string_view text;
    std::size_t at;
    json_rows* r;
};

} // namespace

// Digits an integer may have and still be its own text once read: beyond
// them a value may not fit 64 bits, which the library reads as a real.
static constexpr std::size_t PLAIN_INTEGER_DIGITS = 18;

static void past_blanks(plain_scan* s)
{
    while (s->at < s->text.size() && is_json_blank(s->text[s->at])) {
        ++s->at;
    }
}

// Passes the blanks and then `c`, if it stands there.
static bool take(plain_scan* s, char c)
{
    past_blanks(s);
    if (s->at < s->text.size() && s->text[s->at] == c) {
        ++s->at;
        return true;
    }
    return false;
}

// A string without escapes of printable ASCII and Latin-1 letters, its
// quotes passed; false for any other.
static bool plain_string(plain_scan* s, std::string_view* inside)
{
    if (!take(s, '"')) {
        return false;
    }
    std::size_t begin = s->at;
    for (; s->at < s->text.size(); ++s->at) {
        auto c = static_cast<unsigned char>(s->text[s->at]);
        if (c == '"') {
            *inside = s->text.substr(begin, s->at - begin);
            ++s->at;
            return true;
        }
        if (c >= 0x80 && latin1_character_at(s->text.data() + s->at, s->text.size() - s->at) == 2) {
            ++s->at;
        } else if (c < 0x20 || c >= 0x7F || c == '\\') {
            return false;
        }
    }
    return false;
}

static bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

// Passes the digits from `at` on; returns how many.
static std::size_t digits(plain_scan* s)
{
    std::size_t begin = s->at;
    while (s->at < s->text.size() && is_digit(s->text[s->at])) {
        ++s->at;
    }
    return s->at - begin;
}

// Passes `c` or `other` if it stands at `at`, no blanks before it.
static bool take_here(plain_scan* s, char c, char other)
{
    if (s->at < s->text.size() && (s->text[s->at] == c || s->text[s->at] == other)) {
        ++s->at;
        return true;
    }
    return false;
}

// A number as JSON writes it, told as the library's parser tells it: an
// integer as its own text, a real by json_row_real.  False for a text that
// is no number, and for one whose reading this scan leaves to the library
// (an integer of many digits, minus zero, a real beyond a double).
static bool plain_number(plain_scan* s)
{
    std::size_t begin = s->at;
    bool negative = take_here(s, '-', '-');
    std::size_t whole = digits(s);
    if (whole == 0 || (whole > 1 && s->text[s->at - whole] == '0')) {
        return false;
    }
    bool fraction = take_here(s, '.', '.');
    if (fraction && digits(s) == 0) {
        return false;
    }
    bool exponent = take_here(s, 'e', 'E');
    if (exponent) {
        take_here(s, '+', '-');
        if (digits(s) == 0) {
            return false;
        }
    }
    std::string_view written = s->text.substr(begin, s->at - begin);
    if (!fraction && !exponent) {
        bool minus_zero = negative && written == "-0";
        return whole <= PLAIN_INTEGER_DIGITS && !minus_zero && json_row_value(s->r, written, false);
    }
    double value = 0;
    auto [end, fault] = std::from_chars(written.data(), written.data() + written.size(), value);
    return fault == std::errc{} && end == written.data() + written.size() &&
           json_row_real(s->r, value, written);
}

static bool plain_value(plain_scan* s)
{
    past_blanks(s);
    if (s->at < s->text.size() && s->text[s->at] == '"') {
        std::string_view inside;
        return plain_string(s, &inside) && json_row_value(s->r, inside, true);
    }
    return plain_number(s);
}

static bool plain_member(plain_scan* s)
{
    std::string_view key;
    return plain_string(s, &key) && json_row_key(s->r, key) && take(s, ':') && plain_value(s);
}

static bool plain_object(plain_scan* s)
{
    if (!take(s, '{') || !json_row_start(s->r, true)) {
        return false;
    }
    if (take(s, '}')) {
        return json_row_end(s->r, true);
    }
    do {
        if (!plain_member(s)) {
            return false;
        }
    } while (take(s, ','));
    return take(s, '}') && json_row_end(s->r, true);
}

// The rows between the brackets, none or objects parted by commas.
static bool plain_elements(plain_scan* s)
{
    past_blanks(s);
    if (s->at < s->text.size() && s->text[s->at] == ']') {
        return true;
    }
    do {
        if (!plain_object(s)) {
            return false;
        }
    } while (take(s, ','));
    return true;
}

static bool plain_array(plain_scan* s)
{
    if (!take(s, '[') || !json_row_start(s->r, false) || !plain_elements(s) || !take(s, ']') ||
        !json_row_end(s->r, false)) {
        return false;
    }
    past_blanks(s);
    return s->at == s->text.size();
}

// Takes back what a declined scan added to `rows`.
static void drop_from(import_rows* rows, std::size_t records, std::size_t said, std::size_t warned)
{
    auto drop = [](auto* list, std::size_t kept) {
        list->erase(list->begin() + static_cast<std::ptrdiff_t>(kept), list->end());
    };
    drop(&rows->records, records);
    drop(&rows->faults.said, said);
    drop(&rows->faults.warned, warned);
}

bool read_plain_json_rows(std::string_view text, long first_row, import_rows* rows)
{
    std::size_t records = rows->records.size();
    std::size_t said = rows->faults.said.size();
    std::size_t warned = rows->faults.warned.size();
    json_rows reader = json_rows_before(rows, first_row);
    plain_scan scan{text, 0, &reader};
    if (plain_array(&scan) && !reader.stopped) {
        return true;
    }
    drop_from(rows, records, said, warned);
    return false;
}
