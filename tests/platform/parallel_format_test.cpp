// Long outputs formatted in pieces on helper threads: every piece once, in
// order, whatever the count; the reader's stop heeded at once; a failure of
// one piece reaching the caller.
#include <atomic>
#include <gtest/gtest.h>
#include <new>
#include <string>
#include <vector>

#include "platform/parallel_format.h"
#include "support/processors.h"

namespace {

// The text of records first..end-1 of piece `piece`: each record's number on a line.
void numbers(std::size_t count, std::size_t piece, std::string* text)
{
    for (std::size_t k = piece_begin(piece); k < piece_end(piece, count); ++k) {
        *text += std::to_string(k) + "\n";
    }
}

std::string numbers_in_order(std::size_t count)
{
    std::string text;
    for (std::size_t k = 0; k < count; ++k) {
        text += std::to_string(k) + "\n";
    }
    return text;
}

} // namespace

TEST(FormatPieces, EveryRecordOnceAndInOrderWhateverTheCount)
{
    // Gathered to a MiB or so: the largest count's 3.5 MB in several texts, each of whole pieces.
    constexpr std::size_t mib = std::size_t{1} << 20;
    for (std::size_t count : {std::size_t{0}, std::size_t{1}, RECORDS_A_PIECE - 1, RECORDS_A_PIECE,
                              RECORDS_A_PIECE + 1, 37 * RECORDS_A_PIECE + 5, 500 * RECORDS_A_PIECE + 3}) {
        for (int processors : {1, EVERY_PROCESSOR}) {
            std::string joined;
            std::vector<std::size_t> sizes;
            std::size_t handed = 0;
            bool whole = false;
            on_processors(processors, [&] {
                whole = format_pieces(
                    pieces_of(count),
                    [&](std::size_t piece, std::string text) {
                        numbers(count, piece, &text);
                        return text;
                    },
                    [&](const std::string& text) {
                        EXPECT_EQ(text.back(), '\n');
                        joined += text;
                        sizes.push_back(text.size());
                        return true;
                    },
                    &handed);
            });
            EXPECT_TRUE(whole) << count;
            EXPECT_EQ(joined, numbers_in_order(count)) << count;
            EXPECT_EQ(handed, pieces_of(count)) << count;
            EXPECT_EQ(sizes.size() > 1, joined.size() > mib + 16 * 1024) << count << " on " << processors;
            for (std::size_t i = 0; i + 1 < sizes.size(); ++i) {
                EXPECT_GE(sizes[i], mib) << count;
                EXPECT_LT(sizes[i], mib + 16 * 1024) << count; // a MiB and the piece that reached it
            }
        }
    }
}

TEST(FormatPieces, LargePiecesAndSmallOnesMixedComeOnceAndInOrder)
{
    // Every third piece a quarter MiB and more, handed on alone where nothing is gathered before it.
    auto text_of = [](std::size_t piece) {
        std::string text = std::to_string(piece) + ":";
        text.append(piece % 3 == 0 ? 300 * 1024 : 10, static_cast<char>('a' + piece % 26));
        return text + "\n";
    };
    std::string expected;
    for (std::size_t k = 0; k < 40; ++k) {
        expected += text_of(k);
    }
    for (int processors : {1, EVERY_PROCESSOR}) {
        std::string joined;
        std::size_t handed = 0;
        on_processors(processors, [&] {
            EXPECT_TRUE(format_pieces(
                40, [&](std::size_t piece, std::string text) { return text + text_of(piece); },
                [&](const std::string& text) {
                    joined += text;
                    return true;
                },
                &handed));
        });
        EXPECT_TRUE(joined == expected) << processors;
        EXPECT_EQ(handed, 40U) << processors;
    }
}

TEST(FormatPieces, AReaderThatStopsIsAskedNoMoreAndFewPiecesAreFormatted)
{
    std::size_t count = 1000 * RECORDS_A_PIECE;
    std::atomic<std::size_t> formatted{0};
    int asked = 0;
    bool whole = format_pieces(
        pieces_of(count),
        [&](std::size_t piece, std::string text) {
            ++formatted;
            numbers(count, piece, &text);
            return text;
        },
        [&](const std::string&) { return ++asked < 2; });
    EXPECT_FALSE(whole);
    EXPECT_EQ(asked, 2);
    EXPECT_LT(formatted.load(), pieces_of(count)); // the rest never begun
}

TEST(FormatPieces, AFailureOfAPieceOrOfTheReaderReachesTheCaller)
{
    EXPECT_THROW(format_pieces(
                     3,
                     [](std::size_t piece, std::string text) {
                         if (piece == 2) {
                             throw std::bad_alloc();
                         }
                         return text;
                     },
                     [](const std::string&) { return true; }),
                 std::bad_alloc);
    // A reader that fails (no memory for what it keeps) ends the run with every helper stopped: pieces
    // of 600 KiB, two to a text it is handed.
    int asked = 0;
    EXPECT_THROW(format_pieces(
                     100,
                     [](std::size_t piece, std::string text) {
                         return text + std::to_string(piece) + std::string(600 * 1024, 'x');
                     },
                     [&](const std::string&) -> bool {
                         if (++asked == 2) {
                             throw std::bad_alloc();
                         }
                         return true;
                     }),
                 std::bad_alloc);
    EXPECT_EQ(asked, 2);
}
