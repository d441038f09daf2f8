#include "services/json_pieces.h"

// Where the blanks from `at` on end.
static std::size_t past_blanks(std::string_view text, std::size_t at)
{
    while (at < text.size() && is_json_blank(text[at])) {
        ++at;
    }
    return at;
}

namespace {

// Where the cut stands: the piece being gathered and the element in it.
struct json_cut {
    std::vector<json_piece> pieces;
    std::size_t begin;  // where the piece being gathered begins
    long first;         // the number of its first element
    long elements;      // the elements it holds, the one being read not yet counted
    bool element_begun; // the element being read has any text
};

} // namespace

// An element ends at `at` (a comma or the array's end); the piece ends
// there too when it is `bytes` long, or `last`.  False for an empty element.
static bool end_element(json_cut* cut, std::size_t at, std::size_t bytes, bool last)
{
    if (!cut->element_begun) {
        return false;
    }
    ++cut->elements;
    cut->element_begun = false;
    if (at - cut->begin >= bytes || last) {
        cut->pieces.push_back({cut->begin, at, cut->first});
        cut->first += cut->elements;
        cut->elements = 0;
        cut->begin = at + 1;
    }
    return true;
}

std::vector<json_piece> json_pieces(std::string_view text, std::size_t bytes)
{
    std::size_t at = past_blanks(text, 0);
    if (at == text.size() || text[at] != '[') {
        return {};
    }
    json_cut cut{{}, at + 1, 1, 0, false};
    long depth = 0; // of brackets inside the array's elements
    for (++at; at < text.size(); ++at) {
        char c = text[at];
        if (c == '"') {
            // A string: to its closing quote, an escaped character passed by.
            for (++at; at < text.size() && text[at] != '"'; ++at) {
                at += text[at] == '\\' ? 1U : 0U;
            }
            if (at >= text.size()) {
                return {};
            }
            cut.element_begun = true;
        } else if (c == '{' || c == '[') {
            ++depth;
            cut.element_begun = true;
        } else if ((c == '}' || c == ']') && depth > 0) {
            --depth;
        } else if (c == ']') {
            bool whole = end_element(&cut, at, bytes, true) && past_blanks(text, at + 1) == text.size();
            return whole && cut.pieces.size() > 1 ? cut.pieces : std::vector<json_piece>{};
        } else if (c == '}') {
            return {};
        } else if (c == ',' && depth == 0) {
            if (!end_element(&cut, at, bytes, false)) {
                return {};
            }
        } else if (!is_json_blank(c)) {
            cut.element_begun = true;
        }
    }
    return {};
}
