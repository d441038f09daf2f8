/*
 * Converts between the Latin-1 bytes of the data file and the UTF-8 of documents, terminals and
 * typed text, and measures UTF-8. Bytes go out through append_latin1, either as they are or with
 * control characters replaced. Text comes back through utf8_to_latin1, which takes its steps from
 * latin1_character_at. The checks of whole sequences rest on utf8_sequence_at, while the counting
 * and cutting functions look at continuation bytes alone and so expect UTF-8. Nothing is kept
 * between calls.
 */
#include "text/latin1.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "text/convert.h"

// Appends the Latin-1 character `c` in UTF-8.
static void append_latin1(std::string* out, char c)
{
    // Unsigned first, since a plain char may be negative and the shift would then carry its sign.
    // 0xE9 becomes 0xC0 | 3 and 0x80 | 0x29, the bytes 0xC3 0xA9.
    auto code = static_cast<unsigned char>(c);
    if (code < 0x80) {
        *out += c;
        return;
    }
    *out += static_cast<char>(0xC0 | (code >> 6));
    *out += static_cast<char>(0x80 | (code & 0x3F));
}

void append_latin1_as_utf8(std::string* out, const char* text)
{
    for (const char* p = text; *p != '\0'; ++p) {
        append_latin1(out, *p);
    }
}

std::string latin1_to_utf8(const char* text)
{
    std::string out;
    append_latin1_as_utf8(&out, text);
    return out;
}

static bool is_continuation(unsigned char c)
{
    return (c & 0xC0) == 0x80;
}

std::size_t latin1_character_at(const char* text, std::size_t left)
{
    if (left == 0) {
        return 0;
    }
    auto c = static_cast<unsigned char>(text[0]);
    if (c < 0x80) {
        return 1;
    }
    // Two lead bytes suffice, because 0x80 to 0xFF have 2 or 3 in their top two bits. `left` is
    // tested before text[1] is read.
    return (c == 0xC2 || c == 0xC3) && left > 1 && is_continuation(static_cast<unsigned char>(text[1])) ? 2
                                                                                                        : 0;
}

bool utf8_to_latin1(std::string_view text, std::string* out)
{
    for (std::size_t i = 0; i < text.size();) {
        std::size_t length = latin1_character_at(text.data() + i, text.size() - i);
        // What was appended before the refused character stays in `*out`.
        if (length == 0) {
            return false;
        }
        // The inverse of append_latin1: for 0xC3 0xA9, 3 << 6 is 0xC0 and 0xA9 & 0x3F is 0x29,
        // together 0xE9.
        auto c = static_cast<unsigned char>(text[i]);
        *out += length == 1
                    ? static_cast<char>(c)
                    : static_cast<char>(((c & 0x03) << 6) | (static_cast<unsigned char>(text[i + 1]) & 0x3F));
        i += length;
    }
    return true;
}

// The length of the UTF-8 sequence that `lead` begins, or 0 for a byte that
// begins none; overlong forms and surrogates are left to the bytes after.
static std::size_t sequence_length(unsigned char lead)
{
    if (lead < 0x80) {
        return 1;
    }
    if (lead >= 0xC2 && lead <= 0xDF) {
        return 2;
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        return 3;
    }
    return lead >= 0xF0 && lead <= 0xF4 ? 4 : 0;
}

std::size_t utf8_sequence_at(const char* text, std::size_t left)
{
    std::size_t length = left > 0 ? sequence_length(static_cast<unsigned char>(text[0])) : 0;
    // A length beyond `left` is refused before the loop, which therefore reads no byte outside the
    // text.
    if (length == 0 || length > left) {
        return 0;
    }
    for (std::size_t k = 1; k < length; ++k) {
        if (!is_continuation(static_cast<unsigned char>(text[k]))) {
            return 0;
        }
    }
    return length;
}

// The length of the whole UTF-8 sequence at `text[i]`, or 0 where none
// stands there.
static std::size_t whole_sequence_at(const std::string& text, std::size_t i)
{
    return utf8_sequence_at(text.data() + i, text.size() - i);
}

std::size_t first_stray_byte(const std::string& text)
{
    std::size_t i = 0;
    for (std::size_t length = 0; i < text.size(); i += length) {
        length = whole_sequence_at(text, i);
        // Leaving here skips the loop's step, so `i` still names the stray byte.
        if (length == 0) {
            break;
        }
    }
    return i;
}

bool is_utf8(const std::string& text)
{
    return first_stray_byte(text) == text.size();
}

bool holds_utf8_beyond_ascii(const std::string& text)
{
    // One byte at a time, since a stray byte has no length to step by. A continuation byte begins
    // no sequence, so none is found from its middle.
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (whole_sequence_at(text, i) > 1) {
            return true;
        }
    }
    return false;
}

// The printable ASCII bytes from `p` on, a run shown as it stands.
static const char* plain_run_end(const char* p)
{
    // Bytes from 0x80 up end the run whether char is signed or not: they are either negative or
    // above 0x7f. The final NUL ends it too.
    while (*p >= ' ' && *p < '\x7f') {
        ++p;
    }
    return p;
}

void append_shown_latin1(std::string* out, const char* bytes)
{
    for (const char* p = bytes; *p != '\0';) {
        const char* plain = plain_run_end(p);
        out->append(p, static_cast<std::size_t>(plain - p));
        p = plain;
        // The run may have ended at the NUL, which is not to be shown. For any other byte
        // next_shown has to move `p` on, or the loop would not end.
        if (*p != '\0') {
            append_latin1(out, next_shown(&p));
        }
    }
}

std::string shown_latin1(const char* bytes)
{
    std::string shown;
    append_shown_latin1(&shown, bytes);
    return shown;
}

std::string quoted_value(const std::string& bytes)
{
    // Cut while a character is still one byte, so no UTF-8 pair is split and the limit counts the
    // file's bytes.
    std::string cut = bytes.substr(0, QUOTED_INPUT_MAX);
    return "'" + shown_latin1(cut.c_str()) + (cut.size() < bytes.size() ? "'... (cut)" : "'");
}

bool typed_to_latin1(const std::string& typed, bool utf8, std::string* bytes)
{
    // utf8_to_latin1 appends, so old content has to go first; for the same reason `bytes` must not
    // be `typed` itself.
    bytes->clear();
    if (!utf8 || !is_utf8(typed)) {
        *bytes = typed;
        return true;
    }
    return utf8_to_latin1(typed, bytes);
}

std::size_t utf8_characters(std::string_view text)
{
    // Eight bytes at a time: a continuation byte's top bit is set and the next clear; the
    // multiplication sums the eight marks into the top byte.
    constexpr std::uint64_t tops = 0x8080808080808080ULL;
    constexpr std::uint64_t ones = 0x0101010101010101ULL;
    std::size_t count = text.size();
    std::size_t at = 0;
    for (; text.size() - at >= 8; at += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, text.data() + at, 8);
        // The shift brings each byte's second bit under its top bit; what crosses into the next
        // byte lands on its lowest bit, which `tops` drops. The sum is at most 8 and fits the top
        // byte, and byte order does not matter to it.
        count -= static_cast<std::size_t>((((word & ~(word << 1) & tops) >> 7) * ones) >> 56);
    }
    for (; at < text.size(); ++at) {
        count -= is_continuation(static_cast<unsigned char>(text[at])) ? 1U : 0U;
    }
    return count;
}

std::size_t utf8_character_end(std::string_view text, std::size_t at)
{
    // The first byte is stepped over unseen, so `at` has to lie inside the text.
    std::size_t end = at + 1;
    while (end < text.size() && is_continuation(static_cast<unsigned char>(text[end]))) {
        ++end;
    }
    return end;
}

std::string utf8_prefix(const std::string& text, std::size_t characters)
{
    std::size_t count = 0;
    for (std::size_t at = 0; at < text.size(); ++at) {
        // Only bytes that begin a character are counted. For two characters of 'aéb', the 'b' at
        // byte 3 finds the count at 2, and bytes 0 to 2 are returned.
        if (!is_continuation(static_cast<unsigned char>(text[at])) && count++ == characters) {
            return text.substr(0, at);
        }
    }
    return text;
}

std::string beyond_latin1_refusal(const std::string& what, const std::string& typed)
{
    return what + ": " + quoted_input(typed) +
           " holds a character beyond Latin-1, which a data file cannot hold";
}
