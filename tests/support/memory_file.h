// Loading and saving block lists through memory instead of files, and
// reading a whole file, for tests and the fuzz target.  Header-only, so the
// fuzz target can use it without the rest of the test support.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#endif
#include <fstream>
#include <sstream>
#include <string>

#include "datafile/datafile.h"
#include "datafile/line_format.h"
#include "datafile/usual_line.h"
#include "dialogue/file_messages.h"
#include "dialogue/file_question.h"

// A scratch file, open for reading and writing, that is gone once closed.
// (The C library's tmpfile() on Windows picks names that clash between
// processes run side by side.)
inline std::FILE* scratch_stream()
{
#if defined(_WIN32)
    static std::mt19937_64 random(std::random_device{}());
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::filesystem::path path =
            std::filesystem::temp_directory_path() / ("railblocks-scratch-" + std::to_string(random()));
        int fd = _wopen(path.c_str(), _O_CREAT | _O_EXCL | _O_RDWR | _O_BINARY | _O_TEMPORARY,
                        _S_IREAD | _S_IWRITE);
        if (fd >= 0) {
            return _fdopen(fd, "w+b");
        }
    }
    return nullptr;
#else
    return std::tmpfile();
#endif
}

// A stream that reads `bytes`, from a scratch file; the caller closes it.
inline std::FILE* open_bytes(const std::string& bytes)
{
    std::FILE* stream = scratch_stream();
    if (stream != nullptr) {
        std::fwrite(bytes.data(), 1, bytes.size(), stream);
        std::rewind(stream);
    }
    return stream;
}

// Every byte that `write` writes to the stream it is given.
template <class Write> std::string bytes_written(Write&& write)
{
    std::FILE* stream = scratch_stream();
    if (stream == nullptr) {
        std::perror("no scratch file for the bytes written");
        std::abort();
    }
    write(stream);
    std::string text;
    std::rewind(stream);
    char chunk[4096];
    for (std::size_t got = 0; (got = std::fread(chunk, 1, sizeof chunk, stream)) > 0;) {
        text.append(chunk, got);
    }
    std::fclose(stream);
    return text;
}

// Loads `bytes` as a data file, its records from `pool`.  `report` and
// `in_place` as for `load_blocks_observed`.
inline block* load_bytes(block_pool* pool, const std::string& bytes, load_report* report = nullptr,
                         bool in_place = true)
{
#if defined(_WIN32)
    std::FILE* stream = open_bytes(bytes); // no stream over memory here: a scratch file instead
#else
    std::string copy = bytes; // fmemopen reads the buffer in place
    std::FILE* stream = fmemopen(copy.data(), copy.size(), "r");
#endif
    if (stream == nullptr) {
        // Some C libraries refuse an empty buffer: that is an empty file.
        if (report != nullptr) {
            *report = load_report{};
            report->complete = 1;
        }
        return nullptr;
    }
    block* first = load_blocks_observed(stream, pool, report, nullptr, nullptr, in_place);
    std::fclose(stream);
    return first;
}

// The bytes `write_blocks` writes for the list that starts at `first`.
inline std::string save_bytes(const block* first)
{
#if defined(_WIN32)
    return bytes_written([&](std::FILE* stream) { write_blocks(stream, first); });
#else
    char* data = nullptr;
    std::size_t size = 0;
    std::FILE* stream = open_memstream(&data, &size);
    write_blocks(stream, first);
    std::fclose(stream);
    std::string text(data, size);
    std::free(data);
    return text;
#endif
}

// Makes the file at `path` hold exactly `bytes`; false when it cannot.
inline bool write_whole_file(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    return static_cast<bool>(out.flush());
}

// Every byte of the file at `path`; empty when it cannot be read.
inline std::string read_whole_file(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream contents;
    contents << in.rdbuf();
    return contents.str();
}
