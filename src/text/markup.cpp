#include "text/markup.h"

#include "text/convert.h"
#include "text/latin1.h"

std::string shown_latin1(const char* bytes)
{
    std::string shown;
    for (const char* p = bytes; *p != '\0'; ++p) {
        p += starts_utf8_control(p) ? 1 : 0;
        shown += shown_char(*p);
    }
    return latin1_to_utf8(shown.c_str());
}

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
