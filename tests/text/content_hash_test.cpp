/*
 * Feeds fixed byte strings to the hasher in pieces of several sizes and expects the same known
 * value for each size.
 */
#include "text/content_hash.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>

// The recovery files on disk are named by these values: the hash must give
// them whatever pieces the bytes come in.
TEST(ContentHash, GivesTheValuesRecoveriesAreNamedByWhateverThePieces)
{
    std::string large;
    for (int i = 0; i < 200000; ++i) {
        large += static_cast<char>('A' + (i * 7 + i / 3) % 26);
    }
    struct {
        std::string bytes;
        std::uint64_t hash;
    } cases[] = {
        {"", 0xcbf29ce484222325ULL},
        {"MAIN   150.00 FEET 1 30 0\r\n", 0xb48f808cb70da1c1ULL},
        {large, 0x6f347081d918b769ULL},
    };
    auto hasher = std::make_unique<content_hasher>();
    for (const auto& c : cases) {
        // The sizes fall just below, on and just above a slice, and the last, 4194304, takes even
        // the 200000 bytes in one call.
        for (std::size_t piece : {std::size_t{1}, std::size_t{7}, CONTENT_HASH_SLICE - 1, CONTENT_HASH_SLICE,
                                  CONTENT_HASH_SLICE + 1, std::size_t{1} << 22}) {
            // One hasher serves all the cases, so starting must clear what the run before left.
            content_hash_start(hasher.get());
            for (std::size_t at = 0; at < c.bytes.size(); at += piece) {
                // The last piece may be shorter: 27 bytes by 7 go as 7, 7, 7 and 6.
                content_hash_add(hasher.get(), c.bytes.data() + at, std::min(piece, c.bytes.size() - at));
            }
            EXPECT_EQ(content_hash_of(hasher.get()), c.hash)
                << c.bytes.size() << " bytes in pieces of " << piece;
        }
    }
}
