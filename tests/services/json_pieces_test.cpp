// The cut of a JSON array between its elements: the pieces hold whole
// elements, numbered as a reader of the whole numbers them, and a text
// the cut cannot be sure of is left whole.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "services/json_pieces.h"

namespace {

// Each piece's text and the number of its first element.
std::vector<std::pair<std::string, long>> cut(const std::string& text, std::size_t bytes)
{
    std::vector<std::pair<std::string, long>> pieces;
    for (const json_piece& piece : json_pieces(text, bytes)) {
        pieces.emplace_back(text.substr(piece.begin, piece.end - piece.begin), piece.first_element);
    }
    return pieces;
}

} // namespace

TEST(JsonPieces, PiecesHoldWholeElementsNumberedFromTheFirst)
{
    using pieces = std::vector<std::pair<std::string, long>>;
    EXPECT_EQ(cut("[1,2,3]", 1), (pieces{{"1", 1}, {"2", 2}, {"3", 3}}));
    // Commas and brackets inside strings and inner values are no element's end.
    EXPECT_EQ(cut(" [ {\"a\":\"x,]\\\"}\"} , [1,[2]],\"]\" ]\n", 1),
              (pieces{{" {\"a\":\"x,]\\\"}\"} ", 1}, {" [1,[2]]", 2}, {"\"]\" ", 3}}));
    // A piece is at least the size asked, and the next one counts on from its elements.
    EXPECT_EQ(cut("[10,20,30,40,50]", 5), (pieces{{"10,20", 1}, {"30,40", 3}, {"50", 5}}));
}

TEST(JsonPieces, WhatTheCutCannotBeSureOfIsLeftWhole)
{
    for (const char* text : {"", "  ", "{\"a\":1}", "[]", "[1]", "[1,]", "[,1]", "[1,,2]", "[1,2", "[1,2]x",
                             "[1,2]]", "[1}, 2]", "[\"a,2]", "[\"a\\\",2]", "[1,2] [3]", "x[1,2]"}) {
        EXPECT_TRUE(json_pieces(text, 1).empty()) << text;
    }
    EXPECT_TRUE(json_pieces("[1,2,3]", 100).empty()) << "one piece is read whole";
}
