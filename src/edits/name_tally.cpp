#include "edits/name_tally.h"

#include <cstring>
#include <functional>
#include <string_view>

static std::string_view key_of(const char* name)
{
    return {name, strnlen(name, sizeof(tally_slot::name) - 1)};
}

// The slot of `key`, or the empty one where it would go.
static std::size_t slot_of(const name_tally& tally, std::string_view key)
{
    std::size_t mask = tally.slots.size() - 1;
    for (std::size_t at = std::hash<std::string_view>{}(key)&mask;; at = (at + 1) & mask) {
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
            tally->slots[slot_of(*tally, key_of(slot.name))] = slot;
            ++tally->used;
        }
    }
}

void tally_name(name_tally* tally, const char* name, long by)
{
    std::string_view key = key_of(name);
    if (key.empty()) {
        return; // an empty name is the mark of an empty slot; no record of one is looked for by name
    }
    make_room(tally, 1);
    tally_slot& slot = tally->slots[slot_of(*tally, key)];
    if (slot.name[0] == '\0') {
        std::memcpy(slot.name, key.data(), key.size());
        ++tally->used;
    }
    long count = static_cast<long>(slot.count) + by;
    slot.count = static_cast<std::uint32_t>(count > 0 ? count : 0);
}

long tally_of(const name_tally& tally, const std::string& name)
{
    if (tally.slots.empty() || name.empty() || name.size() >= sizeof(tally_slot::name)) {
        return 0;
    }
    return static_cast<long>(tally.slots[slot_of(tally, name)].count);
}

void tally_room(name_tally* tally, std::size_t names)
{
    make_room(tally, names);
}
