// The block record and the block list.
//
// One `block` describes a track block or one of its structure parts; a
// structure part is a record that carries its block's name and follows it in
// the list.  The list is the chain of records through their own `prev` and
// `next` links, held by a pointer to its first record; null is the empty
// list.  Every operation that can change the first record returns it.
#pragma once

#include <cstddef>
#include <cstdint>

// The cross track or one turnout.
struct side_track {
    std::int16_t exists;    // 1 = present, 0 = absent
    std::int16_t signal;    // 1 = CTC, 0 = ABS
    std::int16_t speed;     // mph, 5 to 60; 0 when absent
    std::int16_t direction; // 1 top to bottom, 2 bottom to top, 3 both; 0 for CTC or absent
};

// One block or structure part.  The field order is the data file's column
// order, less the two links.
struct block {
    char name[12];                  // upper-case word, at most 11 characters
    float length;                   // in `unit`, 100.0 to 10000.0 when typed
    char unit[8];                   // "FEET" or "METER"
    std::int16_t through_signal;    // 1 = CTC, 0 = ABS
    std::int16_t through_speed;     // mph, 5 to 60
    std::int16_t through_direction; // 1 left to right, 2 right to left, 3 both; 0 for CTC
    block* prev;                    // null for the first record
    block* next;                    // null for the last record
    std::int16_t left_part;         // flags: 1 when something adjoins that side
    std::int16_t right_part;
    std::int16_t top_part;
    std::int16_t bottom_part;
    side_track cross;
    side_track left_to_top;
    side_track right_to_top;
    side_track left_to_bottom;
    side_track right_to_bottom;
};

static_assert(sizeof(block::name) == 12, "a name holds 11 characters and its terminator");
static_assert(sizeof(block::unit) == 8, "a unit holds 7 characters and its terminator");
static_assert(sizeof(float) == 4 && sizeof(block::length) == 4, "the length is a 32-bit real");
static_assert(sizeof(side_track) == 8, "a side track is four 16-bit fields");
static_assert(offsetof(block, length) > offsetof(block, name) &&
                  offsetof(block, unit) > offsetof(block, length) &&
                  offsetof(block, through_signal) > offsetof(block, unit) &&
                  offsetof(block, prev) > offsetof(block, through_direction) &&
                  offsetof(block, left_part) > offsetof(block, next) &&
                  offsetof(block, cross) > offsetof(block, bottom_part) &&
                  offsetof(block, right_to_top) > offsetof(block, left_to_top) &&
                  offsetof(block, left_to_bottom) > offsetof(block, right_to_top) &&
                  offsetof(block, right_to_bottom) > offsetof(block, left_to_bottom),
              "fields stand in the data file's column order");

// Where records come from: a pool takes memory from the heap a chunk of
// many records at a time, hands it out a record at a time, keeps a record
// given back for the next one asked for, and releases everything at once.
// All records of a list come from one pool, which belongs to the list's
// owner.  A zeroed `block_pool` is an empty pool, ready for use; it holds
// nothing but memory.
struct block_pool {
    void* chunks;        // the newest chunk, which begins with a link to the one before
    std::size_t left;    // records of the newest chunk not handed out yet
    std::size_t grown;   // records the newest chunk holds; 0 before the first
    std::size_t largest; // the most records a chunk may hold; 0 stands for BLOCK_CHUNK_LARGEST
    block* spare;        // records given back, linked through `next`
    void* adopted;       // chunks filled apart and handed over, linked like `chunks`
};

// The most records one chunk holds unless its pool says otherwise: 8 MiB.
inline constexpr std::size_t BLOCK_CHUNK_LARGEST = (std::size_t{8} << 20) / sizeof(block);

// Takes one record from `pool`, every field zero and both links null: a
// record given back before, else the next one of the newest chunk, else the
// first of a new chunk twice the size of the one before (8 records at
// first, at most `largest`).  The pool owns the record; it goes back with
// `release_block`, or with the whole pool.  When no memory is left, returns
// null, and the pool is as it was; the caller tells the user.
block* new_block(block_pool* pool);

// Gives `record`, which no list holds any more, back to `pool`, which it
// came from.  This function can't fail.
void release_block(block_pool* pool, block* record);

// Releases all memory of `pool` and leaves it empty: every record taken
// from it dangles.  Costs time in proportion to its chunks, not its
// records.  This function can't fail.
void free_pool(block_pool* pool);

// A chunk of records made apart from any pool, so that another thread can
// fill it while the pool's owner goes on, and then handed to the pool.
struct block_chunk;

// Makes a chunk of `records` records, their contents unspecified, a large
// one in large pages where the system has them.  Writes nothing; returns
// null when no memory is left.  May be called on any thread.  The caller owns the chunk until it hands it to
// `adopt_chunk`, or releases it with `free_chunk`.
block_chunk* new_chunk(std::size_t records);

// The first of the chunk's records.  This function can't fail.
block* chunk_records(block_chunk* chunk);

// Hands `chunk` to `pool`, which releases it with the rest of its memory:
// its records from then on are the pool's, as if `new_block` had made them;
// those the caller did not fill stay unused.  This function can't fail.
void adopt_chunk(block_pool* pool, block_chunk* chunk);

// Releases a chunk no pool took.  Null does nothing.  This function can't
// fail.
void free_chunk(block_chunk* chunk);

// Puts `record` at the end of the list that starts at `first` and returns the
// list's first record: `record` itself when the list was empty, otherwise
// `first`.  The list takes over `record`.  Walks the whole list, so an append
// costs time in proportion to the list's length.  This function can't fail.
block* append_block(block* record, block* first);

// A list built at its end: its first and last records, both null while it
// is empty.  Lives wherever its builder keeps it; the list is the builder's.
struct block_chain {
    block* first;
    block* last;
};

// Puts the records linked from `from` to `to` by `next` (one record when
// they are the same) behind the last record of `chain`, in constant time,
// so that building a list in order stays linear.  This function can't fail.
void chain_append(block_chain* chain, block* from, block* to);

// The number of records of the list that starts at `first`.  This function
// can't fail.
long count_records(const block* first);

// Returns the first record from `from` onwards (following `next`) whose name
// equals `name` byte for byte, or null when there is none or `from` is null.
// Records before `from` are never looked at.  This function can't fail.
block* find_block(const char* name, block* from);
