// Loading and saving block lists through memory instead of files, and
// reading a whole file, for tests and the fuzz target.  Header-only, so the
// fuzz target can use it without the rest of the test support.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "datafile/datafile.h"

// Loads `bytes` as a data file; the caller owns the list.  `report` and
// `in_place` as for `load_blocks_observed`.
inline block* load_bytes(const std::string& bytes, load_report* report = nullptr, bool in_place = true)
{
    std::string copy = bytes; // fmemopen reads the buffer in place
    std::FILE* stream = fmemopen(copy.data(), copy.size(), "r");
    if (stream == nullptr) {
        // Some C libraries refuse an empty buffer: that is an empty file.
        if (report != nullptr) {
            *report = load_report{};
            report->complete = 1;
        }
        return nullptr;
    }
    block* first = load_blocks_observed(stream, report, nullptr, nullptr, in_place);
    std::fclose(stream);
    return first;
}

// The bytes `write_blocks` writes for the list that starts at `first`.
inline std::string save_bytes(const block* first)
{
    char* data = nullptr;
    std::size_t size = 0;
    std::FILE* stream = open_memstream(&data, &size);
    write_blocks(stream, first);
    std::fclose(stream);
    std::string text(data, size);
    std::free(data);
    return text;
}

// Every byte of the file at `path`; empty when it cannot be read.
inline std::string read_whole_file(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream contents;
    contents << in.rdbuf();
    return contents.str();
}
