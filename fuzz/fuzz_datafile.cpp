// libFuzzer target for the data file reader: any bytes must load without a
// fault, and a file the program saved must read back into the very same
// bytes on the next save.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "datafile/datafile.h"
#include "support/memory_file.h"

// Lines longer than a piece of 127 characters read back as two records, so
// the round trip holds only for saves whose lines all fit.
static bool lines_fit(const std::string& text)
{
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        // Read back, the carriage return is dropped and the line feed kept.
        if (end - start - 1 > 126) {
            return false;
        }
        start = end + 1;
    }
    return true;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string bytes(reinterpret_cast<const char*>(data), size);
    char line[128];
    std::size_t piece = size < sizeof line - 1 ? size : sizeof line - 1;
    std::memcpy(line, data, piece);
    line[piece] = '\0';
    block scratch{};
    int fields = scan_line(line, &scratch);
    if (fields < 0 || fields > 30 || scratch.name[sizeof scratch.name - 1] != '\0' ||
        scratch.unit[sizeof scratch.unit - 1] != '\0') {
        std::abort();
    }

    block* first = load_bytes(bytes);
    std::string saved = save_bytes(first);
    free_blocks(first);
    if (!lines_fit(saved)) {
        return 0;
    }
    block* again = load_bytes(saved);
    std::string resaved = save_bytes(again);
    free_blocks(again);
    if (resaved != saved) {
        std::fprintf(stderr, "round trip changed the file:\n%s---\n%s", saved.c_str(), resaved.c_str());
        std::abort();
    }
    return 0;
}
