#include "edits/name_tally.h"

#include <cstring>
#include <functional>
#include <string_view>

static std::string_view key_of(const char* name)
{
    return {name, strnlen(name, sizeof(tally_slot::name) - 1)};
}

static std::size_t hash_of(std::string_view key)
{
    return std::hash<std::string_view>{}(key);
}

// The slot of `key`, whose hash is `hash`, or the empty one where it would go.
static std::size_t slot_of(const name_tally& tally, std::string_view key, std::size_t hash)
{
    std::size_t mask = tally.slots.size() - 1;
    for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
        const tally_slot& slot = tally.slots[at];
        if (slot.name[0] == '\0' || key_of(slot.name) == key) {
            return at;
        }
    }
}

// Makes room for `more` names: at most half the slots in use, the names
// no record bears left behind.
static void make_room(name_tally* tally, std::size_t more)
{
    if (2 * (tally->used + more) <= tally->slots.size()) {
        return;
    }
    std::vector<tally_slot> old = std::move(tally->slots);
    std::size_t size = 64;
    while (size < 2 * (tally->used + more)) {
        size *= 2;
    }
    tally->slots.assign(size, tally_slot{});
    tally->used = 0;
    for (const tally_slot& slot : old) {
        if (slot.count > 0) {
            std::string_view key = key_of(slot.name);
            tally->slots[slot_of(*tally, key, hash_of(key))] = slot;
            ++tally->used;
        }
    }
}

// Counts `key` `by` times more in a tally that has room for it.
static void count_key(name_tally* tally, std::string_view key, std::size_t hash, long by)
{
    if (key.empty()) {
        return; // an empty name is the mark of an empty slot; no record of one is looked for by name
    }
    tally_slot& slot = tally->slots[slot_of(*tally, key, hash)];
    if (slot.name[0] == '\0') {
        std::memcpy(slot.name, key.data(), key.size());
        ++tally->used;
    }
    long count = static_cast<long>(slot.count) + by;
    slot.count = static_cast<std::uint32_t>(count > 0 ? count : 0);
}

void tally_name(name_tally* tally, const char* name, long by)
{
    make_room(tally, 1);
    std::string_view key = key_of(name);
    count_key(tally, key, hash_of(key), by);
}

void tally_names(name_tally* tally, const char* const* names, std::size_t count)
{
    make_room(tally, count);
    // A batch's slots are asked of memory before the first is needed: the
    // table of a million names is far larger than any cache, and waiting
    // for one slot at a time is most of the cost of counting them.
    constexpr std::size_t batch = 16;
    std::string_view keys[batch];
    std::size_t hashes[batch];
    std::size_t mask = tally->slots.size() - 1;
    for (std::size_t from = 0; from < count; from += batch) {
        std::size_t here = count - from < batch ? count - from : batch;
        for (std::size_t k = 0; k < here; ++k) {
            keys[k] = key_of(names[from + k]);
            hashes[k] = hash_of(keys[k]);
            __builtin_prefetch(&tally->slots[hashes[k] & mask]);
        }
        for (std::size_t k = 0; k < here; ++k) {
            count_key(tally, keys[k], hashes[k], 1);
        }
    }
}

long tally_of(const name_tally& tally, const std::string& name)
{
    if (tally.slots.empty() || name.empty() || name.size() >= sizeof(tally_slot::name)) {
        return 0;
    }
    return static_cast<long>(tally.slots[slot_of(tally, name, hash_of(name))].count);
}
