/*
 * Hashes a stream as chained slices: each slice's result seeds the next, and bytes short of a
 * slice wait in the hasher. Reading the hash leaves the hasher unchanged, so more bytes may
 * follow.
 */
#include "text/content_hash.h"

#include <cstring>

std::uint64_t fnv1a(const void* bytes, std::size_t size, std::uint64_t hash)
{
    const auto* p = static_cast<const unsigned char*>(bytes);
    for (std::size_t i = 0; i < size; ++i) {
        hash = (hash ^ p[i]) * 0x100000001b3ULL;
    }
    return hash;
}

// One slice (or the last, shorter one): the lanes and the bytes beyond the
// last whole group of four words folded in at the end.
static std::uint64_t mix_words(const char* bytes, std::size_t size, std::uint64_t hash)
{
    constexpr std::uint64_t prime = 0x100000001b3ULL;
    std::uint64_t lanes[4] = {hash, hash ^ 1, hash ^ 2, hash ^ 3};
    std::size_t groups = size / 32;
    for (std::size_t g = 0; g < groups; ++g) {
        for (std::size_t lane = 0; lane < 4; ++lane) {
            std::uint64_t word = 0;
            // Copied because `bytes` may have no alignment for a 64-bit load.
            std::memcpy(&word, bytes + 32 * g + 8 * lane, 8);
            lanes[lane] = (lanes[lane] ^ word) * prime;
        }
    }
    // With 70 bytes, two groups fill the lanes; the last 6 bytes are hashed after the lanes.
    return fnv1a(bytes + 32 * groups, size - 32 * groups, fnv1a(lanes, sizeof lanes));
}

void content_hash_start(content_hasher* hasher)
{
    hasher->hash = fnv1a(nullptr, 0);
    hasher->pending = 0;
}

void content_hash_add(content_hasher* hasher, const char* bytes, std::size_t size)
{
    while (size > 0) {
        // A whole slice where the pieces meet one is hashed where it stands, uncopied.
        if (hasher->pending == 0 && size >= CONTENT_HASH_SLICE) {
            hasher->hash = mix_words(bytes, CONTENT_HASH_SLICE, hasher->hash);
            bytes += CONTENT_HASH_SLICE;
            size -= CONTENT_HASH_SLICE;
            continue;
        }
        // With 65000 pending and 1000 given, 536 complete the slice and 464 start the next.
        std::size_t taken = CONTENT_HASH_SLICE - hasher->pending;
        taken = taken < size ? taken : size;
        std::memcpy(hasher->slice + hasher->pending, bytes, taken);
        hasher->pending += taken;
        bytes += taken;
        size -= taken;
        // Emptying a full slice at once keeps `pending` below the slice size, so every round takes
        // at least one byte.
        if (hasher->pending == CONTENT_HASH_SLICE) {
            hasher->hash = mix_words(hasher->slice, CONTENT_HASH_SLICE, hasher->hash);
            hasher->pending = 0;
        }
    }
}

std::uint64_t content_hash_of(const content_hasher* hasher)
{
    // Mixing zero bytes would still fold the lanes in and change the hash.
    return hasher->pending == 0 ? hasher->hash : mix_words(hasher->slice, hasher->pending, hasher->hash);
}
