// libFuzzer target for the readers of `import`: any bytes, read as CSV and
// as JSON, must be taken or refused without a fault; and what either takes,
// exported and imported again, must export to the very same bytes, in both
// forms.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "commands/exchange.h"
#include "support/lists.h"

static void fail(const char* what, const std::string& a, const std::string& b)
{
    std::fprintf(stderr, "%s:\n%s---\n%s", what, a.c_str(), b.c_str());
    std::abort();
}

// Imports `text`, the faults written to the null device.  Returns the list
// or null (an empty list is a list: `*taken` tells).
static block* import_quietly(const std::string& text, bool json, block_pool* pool, bool* taken)
{
    block* first = nullptr;
    std::fflush(stderr);
    int saved = dup(2);
    std::FILE* null = std::freopen("/dev/null", "w", stderr);
    *taken = import_records(text, json, "fuzz", pool, &first);
    std::fflush(stderr);
    if (null != nullptr && saved >= 0) {
        dup2(saved, 2);
    }
    if (saved >= 0) {
        close(saved);
    }
    return first;
}

static void round_trip(const block* list, bool json)
{
    std::string once = json ? export_json(list) : export_csv(list);
    test_pool pool;
    bool taken = false;
    block* again = import_quietly(once, json, &pool, &taken);
    if (!taken) {
        fail("an export that its own import refuses", once, "");
    }
    std::string twice = json ? export_json(again) : export_csv(again);
    if (twice != once) {
        fail("an export that changes on its way through import", once, twice);
    }
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    for (bool json : {false, true}) {
        test_pool pool;
        bool taken = false;
        block* list = import_quietly(text, json, &pool, &taken);
        if (taken) {
            round_trip(list, false);
            round_trip(list, true);
        }
    }
    return 0;
}
