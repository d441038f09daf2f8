// Pieces of work done at once: each piece once, and a failure of one
// reaching the caller once every piece has ended.
#include <gtest/gtest.h>
#include <new>
#include <vector>

#include "platform/work_pieces.h"

TEST(WorkPieces, EachPieceOnceAndAFailureOfAPieceReachesTheCaller)
{
    std::vector<int> done(1000, 0);
    work_pieces(done.size(), [&](std::size_t piece) { ++done[piece]; });
    EXPECT_EQ(std::vector<int>(1000, 1), done);
    EXPECT_THROW(work_pieces(1000,
                             [&](std::size_t piece) {
                                 if (piece == 500) {
                                     throw std::bad_alloc();
                                 }
                             }),
                 std::bad_alloc);
}
