// libFuzzer target for the data file reader: any bytes must load without a
// fault, and the same by the in-place scan, the general path and a read in
// stretches side by side of a file that holds them (with their hash); what a
// load gives, saved, must read back faithfully into the same
// records and save again into the very same bytes; a load that called
// itself faithful must have kept every field as the file held it; and what
// a load gives, exported and imported again as held, must save into the
// very same bytes, whatever its lengths and words.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "datafile/datafile.h"
#include "datafile/line_format.h"
#include "datafile/usual_line.h"
#include "services/exchange.h"
#include "support/lists.h"
#include "support/memory_file.h"
#include "text/content_hash.h"

static void fail(const char* what, const std::string& a, const std::string& b)
{
    std::fprintf(stderr, "%s:\n%s---\n%s", what, a.c_str(), b.c_str());
    std::abort();
}

// The same records, field for field; with `rounded`, lengths compare as the
// file writes them.
static bool same_records(const block* a, const block* b, bool rounded)
{
    for (; a != nullptr && b != nullptr; a = a->next, b = b->next) {
        bool lengths = rounded ? std::nearbyint(static_cast<double>(a->length) * 100.0) ==
                                     std::nearbyint(static_cast<double>(b->length) * 100.0)
                               : a->length == b->length;
        if (std::strcmp(a->name, b->name) != 0 || std::strcmp(a->unit, b->unit) != 0 || !lengths) {
            return false;
        }
        for (int field = 3; field < FIELD_COUNT; ++field) {
            if (record_integer(a, field) != record_integer(b, field)) {
                return false;
            }
        }
    }
    return a == nullptr && b == nullptr;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    test_pool pool;
    std::string bytes(reinterpret_cast<const char*>(data), size);
    block scratch{};
    std::string first_line = bytes.substr(0, bytes.find('\n'));
    int fields = scan_line(first_line.c_str(), &scratch);
    if (fields < 0 || fields > 30 || scratch.name[sizeof scratch.name - 1] != '\0' ||
        scratch.unit[sizeof scratch.unit - 1] != '\0') {
        std::abort();
    }

    load_report loaded{};
    block* first = load_bytes(&pool, bytes, &loaded);
    std::string saved = save_bytes(first);
    // The general path, word by word, must read what the in-place scan reads.
    load_report slowly{};
    block* general = load_bytes(&pool, bytes, &slowly, false);
    if (!same_records(first, general, false) || slowly.lines_lost != loaded.lines_lost ||
        slowly.first_lost != loaded.first_lost || slowly.after_mark != loaded.after_mark ||
        slowly.lines != loaded.lines) {
        fail("the general path read otherwise than the in-place scan", bytes, save_bytes(general));
    }
    // A file that can be read at any place is read in stretches side by side: the same records again,
    // and the hash of its bytes.
    std::FILE* file = open_bytes(bytes);
    if (file != nullptr) {
        load_report stretched{};
        block* read = load_blocks_observed(file, &pool, &stretched, nullptr, nullptr, true, true);
        std::fclose(file);
        auto hasher = std::make_unique<content_hasher>();
        content_hash_start(hasher.get());
        content_hash_add(hasher.get(), bytes.data(), bytes.size());
        if (!same_records(read, general, false) || stretched.lines_lost != slowly.lines_lost ||
            stretched.first_lost != slowly.first_lost || stretched.after_mark != slowly.after_mark ||
            stretched.lines != slowly.lines || stretched.hashed != 1 ||
            stretched.content != content_hash_of(hasher.get())) {
            fail("a file read in stretches read otherwise than the general path", bytes, save_bytes(read));
        }
    }
    load_report reloaded{};
    block* again = load_bytes(&pool, saved, &reloaded);
    if (!load_is_faithful(&reloaded)) {
        fail("a saved file did not load faithfully", bytes, saved);
    }
    // Blank names and units are written as '-', so only a faithful load compares field for field.
    if (load_is_faithful(&loaded) && !same_records(first, again, true)) {
        fail("a faithful load lost a field", bytes, saved);
    }
    std::string resaved = save_bytes(again);
    if (resaved != saved) {
        fail("the second save changed the file", saved, resaved);
    }
    block* third = load_bytes(&pool, resaved);
    if (!same_records(again, third, false)) {
        fail("a saved file read back into other records", saved, resaved);
    }
    for (bool json : {false, true}) {
        std::string exported = json ? export_json(first) : export_csv(first);
        block* imported = nullptr;
        std::vector<std::string> faults;
        if (!import_records(exported, json ? import_format::JSON : import_format::CSV, field_reading::AS_HELD,
                            "fuzz", &pool, &imported, &faults)) {
            fail("an export that import --as-is refuses", exported, faults.empty() ? "" : faults[0] + "\n");
        }
        if (save_bytes(imported) != saved) {
            fail("an export and import that change the file", saved, save_bytes(imported));
        }
    }
    return 0;
}
