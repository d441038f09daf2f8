/*
 * Escapes text for two settings: HTML or SVG content through entities, and CSS strings through
 * hexadecimal code points. Record text is first masked and widened to UTF-8 by shown_latin1, then
 * escaped, while the other two functions take text as it is.
 */
#include "text/markup.h"

#include <cctype>
#include <cstdio>

// One pass over the input, so the '&' of an entity just written is not escaped again.
std::string markup_escaped(const std::string& text)
{
    std::string out;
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
        std::size_t length = c >= 0xF8 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        // A missing or wrong continuation byte sets the length to 1, which also ends the loop.
        for (std::size_t k = 1; k < length; ++k) {
            bool continues =
                i + k < text.size() && (static_cast<unsigned char>(text[i + k]) & 0xC0U) == 0x80U;
            length = continues ? length : 1;
        }
        // The mask keeps the lead byte's payload: 0x1F, 0x0F or 0x07 for lengths 2, 3 and 4. 0xC3
        // 0xA9 gives 3, then 3 << 6 | 0x29 = 0xE9.
        unsigned long point = length == 1 ? c : c & (0x3FU >> (length - 1));
        for (std::size_t k = 1; k < length; ++k) {
            point = point << 6 | (static_cast<unsigned char>(text[i + k]) & 0x3FU);
        }
        char escape[16];
        // The blank ends the escape; without it a following digit or A to F would be read as part
        // of the number.
        std::snprintf(escape, sizeof escape, "\\%lX ", point);
        out += escape;
        i += length;
    }
    return out;
}
