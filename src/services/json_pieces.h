// A JSON array cut between its elements into pieces of about a size, so
// that the pieces can be read apart, each as an array of its own, and
// their rows put together in order.  No reading of values here: the cut
// follows only strings, brackets and the commas between elements.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

// Whether `c` is one of the blanks JSON allows between its tokens.  This
// function can't fail.
inline bool is_json_blank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// A run of whole elements of the array: the text from `begin` to `end`
// (the commas around it left out) and the number of its first element,
// from 1.
struct json_piece {
    std::size_t begin;
    std::size_t end;
    long first_element;
};

// The pieces of the array `text` holds, each at least `bytes` long but
// the last.  Empty when there would be fewer than two, and when the text
// is anything the cut cannot be sure of: no array, an empty element,
// brackets that do not match, a string left open, or more after the array
// than blanks; such a text is for a reader of the whole to judge.  This
// function can't fail, but for memory.
std::vector<json_piece> json_pieces(std::string_view text, std::size_t bytes);
