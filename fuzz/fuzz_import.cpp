// libFuzzer target for the readers of `import`: any bytes, read as CSV, TSV
// and JSON, as typed and as held, must be taken or refused without a
// fault; and what any of them takes, exported and imported again as held,
// must export to the very same bytes, in both forms.  A JSON text comes out
// the same whether the plain scan or the library's parser reads it.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "services/exchange.h"
#include "support/lists.h"

static void fail(const char* what, const std::string& a, const std::string& b)
{
    std::fprintf(stderr, "%s:\n%s---\n%s", what, a.c_str(), b.c_str());
    std::abort();
}

// Imports `text`.  Returns the list or null (an empty list is a list:
// `*taken` tells).
static block* import_as(const std::string& text, import_format format, field_reading reading,
                        block_pool* pool, bool* taken)
{
    block* first = nullptr;
    std::vector<std::string> faults;
    *taken = import_records(text, format, reading, "fuzz", pool, &first, &faults);
    if (*taken != faults.empty()) {
        fail("an import whose faults and outcome disagree", text, "");
    }
    return first;
}

static void round_trip(const block* list, bool json)
{
    std::string once = json ? export_json(list) : export_csv(list);
    test_pool pool;
    bool taken = false;
    block* again = import_as(once, json ? import_format::JSON : import_format::CSV, field_reading::AS_HELD,
                             &pool, &taken);
    if (!taken) {
        fail("an export that its own import refuses", once, "");
    }
    std::string twice = json ? export_json(again) : export_csv(again);
    if (twice != once) {
        fail("an export that changes on its way through import", once, twice);
    }
}

// What an import as JSON makes of `text`: its faults, or the data file.
static std::string json_outcome(const std::string& text, field_reading reading)
{
    test_pool pool;
    block* first = nullptr;
    std::vector<std::string> faults;
    bool taken = import_records(text, import_format::JSON, reading, "fuzz", &pool, &first, &faults);
    std::string outcome = taken ? export_json(first) : "refused\n";
    for (const std::string& fault : faults) {
        outcome += fault + "\n";
    }
    return outcome;
}

// A byte order mark in front leaves the text to the library's parser,
// which passes the mark by: what the plain scan reads must come out the same.
static void plain_as_library(const std::string& text, field_reading reading)
{
    if (text.rfind("\xef\xbb\xbf", 0) == 0) {
        return; // a second mark is no JSON
    }
    std::string plain = json_outcome(text, reading);
    std::string library = json_outcome("\xef\xbb\xbf" + text, reading);
    if (plain != library) {
        fail("a JSON text the plain scan reads otherwise than the library", plain, library);
    }
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    for (import_format format : {import_format::CSV, import_format::TSV, import_format::JSON}) {
        for (field_reading reading : {field_reading::TYPED, field_reading::AS_HELD}) {
            test_pool pool;
            bool taken = false;
            block* list = import_as(text, format, reading, &pool, &taken);
            if (taken) {
                round_trip(list, false);
                round_trip(list, true);
            }
            if (format == import_format::JSON) {
                plain_as_library(text, reading);
            }
        }
    }
    return 0;
}
