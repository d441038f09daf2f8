/*
 * Makes text fit for HTML, SVG and CSS strings by replacing characters that could have a meaning
 * there. A record's bytes are first turned into UTF-8 by shown_latin1 and then escaped; the other
 * two functions take their text as it is.
 */
#include "text/markup.h"

#include <algorithm>

#include "text/latin1.h"

#include <cctype>
#include <cstdio>

std::string markup_escaped(const std::string& text)
{
    std::string out;
    // One pass over the input, so the ampersand of an entity just written is not escaped again.
    for (char c : text) {
        switch (c) {
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '&':
            out += "&amp;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string markup_of_record_text(const char* bytes)
{
    return markup_escaped(shown_latin1(bytes));
}

std::string css_string_escaped(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        auto c = static_cast<unsigned char>(text[i]);
        bool plain = std::isalnum(c) != 0 || c == ' ' || c == '.' || c == '-' || c == '_' || c == ':';
        if (c < 0x80 && plain) {
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        // One code point, its bytes read as UTF-8 (a stray byte stands for itself).
        std::size_t length = std::max<std::size_t>(1, utf8_sequence_at(text.data() + i, text.size() - i));
        // The mask keeps the lead byte's share of the code point: 0x1F for two bytes, 0x0F for
        // three, 0x07 for four. 0xC3 0xA9 gives 3, then 3 << 6 | 0x29, which is E9.
        unsigned long point = length == 1 ? c : c & (0x3FU >> (length - 1));
        for (std::size_t k = 1; k < length; ++k) {
            point = point << 6 | (static_cast<unsigned char>(text[i + k]) & 0x3FU);
        }
        char escape[16];
        // The closing space ends the escape; without it a following 'a' would be read as one more
        // hex digit.
        std::snprintf(escape, sizeof escape, "\\%lX ", point);
        out += escape;
        i += length;
    }
    return out;
}
