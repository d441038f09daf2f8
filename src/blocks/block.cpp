#include "blocks/block.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "platform/process.h"

// The sanitizer is told which records of a pool are not handed out, so that
// a record used after it went back is caught as if it had been freed.
#if defined(__SANITIZE_ADDRESS__)
#define RAILBLOCKS_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define RAILBLOCKS_ASAN 1
#endif
#endif
#if defined(RAILBLOCKS_ASAN)
#include <sanitizer/asan_interface.h>
#define HIDE_RECORDS(start, bytes) ASAN_POISON_MEMORY_REGION(start, bytes)
#define SHOW_RECORDS(start, bytes) ASAN_UNPOISON_MEMORY_REGION(start, bytes)
#else
#define HIDE_RECORDS(start, bytes) ((void)(start), (void)(bytes))
#define SHOW_RECORDS(start, bytes) ((void)(start), (void)(bytes))
#endif

namespace {

// The head of a chunk; its records follow it.
struct chunk_head {
    void* older;
    std::size_t records;
    bool large; // made on a large page's bound, and let go as it was made
};

} // namespace

static constexpr std::size_t head_size =
    (sizeof(chunk_head) + alignof(block) - 1) / alignof(block) * alignof(block);
static constexpr std::size_t first_chunk = 8;
// From this size on a chunk is worth large pages, and is made on a large
// page's bound: all of it then can be large pages, none of it left to small
// pages' faults at its ends.
static constexpr std::size_t large_chunk_bytes = std::size_t{4} << 20;
static constexpr std::align_val_t large_page_bound{PROCESS_LARGE_PAGE_BYTES};

static block* records_of(void* chunk)
{
    return reinterpret_cast<block*>(static_cast<unsigned char*>(chunk) + head_size);
}

block_chunk* new_chunk(std::size_t records)
{
    std::size_t bytes = head_size + records * sizeof(block);
    bool large = bytes >= large_chunk_bytes;
    void* chunk =
        large ? ::operator new(bytes, large_page_bound, std::nothrow) : ::operator new(bytes, std::nothrow);
    if (chunk == nullptr) {
        return nullptr;
    }
    if (large) {
        process_prefer_large_pages(chunk, bytes);
    }
    auto* head = static_cast<chunk_head*>(chunk);
    head->older = nullptr;
    head->records = records;
    head->large = large;
    return static_cast<block_chunk*>(chunk);
}

// Lets `chunk` go as it was made.
static void delete_chunk(void* chunk)
{
    if (static_cast<chunk_head*>(chunk)->large) {
        ::operator delete(chunk, large_page_bound);
        return;
    }
    ::operator delete(chunk);
}

// Adds a new chunk to `pool`.  Returns false, with the pool as it was, when
// no memory is left.
static bool grow(block_pool* pool)
{
    std::size_t largest = pool->largest != 0 ? pool->largest : BLOCK_CHUNK_LARGEST;
    std::size_t records = pool->grown == 0 ? first_chunk : pool->grown * 2;
    records = records < largest ? records : largest;
    void* chunk = new_chunk(records);
    if (chunk == nullptr) {
        return false;
    }
    static_cast<chunk_head*>(chunk)->older = pool->chunks;
    HIDE_RECORDS(records_of(chunk), records * sizeof(block));
    pool->chunks = chunk;
    pool->grown = records;
    pool->left = records;
    return true;
}

// The next record of `pool`, or null when it has none left.
static block* take(block_pool* pool)
{
    if (pool->spare != nullptr) {
        block* record = pool->spare;
        SHOW_RECORDS(record, sizeof *record);
        pool->spare = record->next;
        return record;
    }
    if (pool->left == 0) {
        return nullptr;
    }
    block* record = records_of(pool->chunks) + (pool->grown - pool->left);
    --pool->left;
    SHOW_RECORDS(record, sizeof *record);
    return record;
}

block* new_block(block_pool* pool)
{
    block* record = take(pool);
    if (record == nullptr && grow(pool)) {
        record = take(pool);
    }
    if (record == nullptr) {
        return nullptr;
    }
    return new (record) block();
}

void release_block(block_pool* pool, block* record)
{
    record->next = pool->spare;
    pool->spare = record;
    // The link stays readable: the pool walks through it.
    auto* bytes = reinterpret_cast<unsigned char*>(record);
    constexpr std::size_t link = offsetof(block, next);
    constexpr std::size_t after_link = offsetof(block, left_part); // the field after the link
    HIDE_RECORDS(bytes, link);
    HIDE_RECORDS(bytes + after_link, sizeof(block) - after_link);
}

// Releases every chunk of the list that starts at `chunk`.
static void free_chunks(void* chunk)
{
    while (chunk != nullptr) {
        auto* head = static_cast<chunk_head*>(chunk);
        void* older = head->older;
        SHOW_RECORDS(records_of(chunk), head->records * sizeof(block));
        delete_chunk(chunk);
        chunk = older;
    }
}

void free_pool(block_pool* pool)
{
    free_chunks(pool->chunks);
    free_chunks(pool->adopted);
    std::size_t largest = pool->largest;
    *pool = block_pool{};
    pool->largest = largest;
}

block* chunk_records(block_chunk* chunk)
{
    return records_of(chunk);
}

void adopt_chunk(block_pool* pool, block_chunk* chunk)
{
    reinterpret_cast<chunk_head*>(chunk)->older = pool->adopted;
    pool->adopted = chunk;
}

void free_chunk(block_chunk* chunk)
{
    if (chunk != nullptr) {
        delete_chunk(chunk);
    }
}

block* append_block(block* record, block* first)
{
    record->next = nullptr;
    if (first == nullptr) {
        record->prev = nullptr;
        return record;
    }
    block* last = first;
    while (last->next != nullptr) {
        last = last->next;
    }
    last->next = record;
    record->prev = last;
    return first;
}

void chain_append(block_chain* chain, block* from, block* to)
{
    from->prev = chain->last;
    to->next = nullptr;
    block** link = chain->last != nullptr ? &chain->last->next : &chain->first;
    *link = from;
    chain->last = to;
}

long count_records(const block* first)
{
    long count = 0;
    for (; first != nullptr; first = first->next) {
        ++count;
    }
    return count;
}

block* find_block(const char* name, block* from)
{
    for (block* record = from; record != nullptr; record = record->next) {
        if (std::strcmp(record->name, name) == 0) {
            return record;
        }
    }
    return nullptr;
}
