// The hash a recovery of unsaved work is named by: 64-bit FNV-1a, and for
// a file's bytes FNV-1a's step taken a word at a time in four lanes over
// each 64 KiB of the file in turn, so that a large file is hashed at the
// speed it is read.  The values are part of the names of recovery files
// already on disk and must never change.
#pragma once

#include <cstddef>
#include <cstdint>

// 64-bit FNV-1a of `size` bytes at `bytes`, continuing from `hash`.  This
// function can't fail.
std::uint64_t fnv1a(const void* bytes, std::size_t size, std::uint64_t hash = 0xcbf29ce484222325ULL);

// The bytes a file's hash takes at a time.
inline constexpr std::size_t CONTENT_HASH_SLICE = std::size_t{1} << 16;

// A file's hash being taken: the slices so far, and the bytes of the
// slice not yet whole.
struct content_hasher {
    std::uint64_t hash;
    std::size_t pending;
    char slice[CONTENT_HASH_SLICE];
};

// Begins the hash of a file's bytes.  This function can't fail.
void content_hash_start(content_hasher* hasher);

// Adds the next `size` bytes, in pieces of any size: the hash is that of
// the bytes whatever the pieces.  This function can't fail.
void content_hash_add(content_hasher* hasher, const char* bytes, std::size_t size);

// The hash of the bytes added so far.  This function can't fail.
std::uint64_t content_hash_of(const content_hasher* hasher);
