#include "platform/textfile.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#if defined(__linux__)
#include <fcntl.h>
#endif

#include "platform/files.h"

// The unlocked stdio calls spare a lock per call where the C library has
// them; elsewhere the plain ones do the same work.
#if defined(__GLIBC__)
#define RAILBLOCKS_FREAD fread_unlocked
#define RAILBLOCKS_FWRITE fwrite_unlocked
#else
#define RAILBLOCKS_FREAD std::fread
#define RAILBLOCKS_FWRITE std::fwrite
#endif

void text_reader_start(text_reader* reader, std::FILE* stream, bool hash)
{
    reader->stream = stream;
    reader->position = 0;
    reader->end = 0;
    reader->at_mark = false;
    reader->after_mark = false;
    reader->failed = false;
    reader->error = 0;
    reader->hashing = hash && std::ftell(stream) == 0;
    content_hash_start(&reader->hashed);
    std::memset(reader->buffer + sizeof reader->buffer - 2, 0, 2);
}

static bool refill(text_reader* reader)
{
    if (reader->position < reader->end) {
        return true;
    }
    if (reader->failed) {
        return false; // the place the stream stands at is no longer known
    }
    reader->position = 0;
    errno = 0;
    reader->end = RAILBLOCKS_FREAD(reader->buffer, 1, sizeof reader->buffer - 2, reader->stream);
    if (reader->hashing) {
        content_hash_add(&reader->hashed, reader->buffer, reader->end);
    }
    if (reader->end == 0 && std::ferror(reader->stream) != 0) {
        reader->failed = true;
        reader->error = errno != 0 ? errno : EIO;
    }
    return reader->end > 0;
}

// Reads the rest of the file after its end mark, only to learn whether it
// holds anything but more end marks.
static void read_past_mark(text_reader* reader)
{
    reader->at_mark = true;
    while (refill(reader)) {
        for (std::size_t i = reader->position; i < reader->end && !reader->after_mark; ++i) {
            reader->after_mark = reader->buffer[i] != TEXT_EOF_MARK;
        }
        reader->position = reader->end;
    }
}

// The first carriage return, line feed or end mark in `length` bytes at
// `text`, or `text + length`.
static const char* next_special(const char* text, std::size_t length)
{
    for (std::size_t i = 0; i < length; ++i) {
        char c = text[i];
        if (c == '\n' || c == '\r' || c == TEXT_EOF_MARK) {
            return text + i;
        }
    }
    return text + length;
}

text_piece text_next_piece(text_reader* reader, const char** text, std::size_t* length)
{
    while (!reader->at_mark && refill(reader)) {
        const char* chunk = reader->buffer + reader->position;
        std::size_t available = reader->end - reader->position;
        const char* special = next_special(chunk, available);
        auto run = static_cast<std::size_t>(special - chunk);
        if (run > 0) {
            *text = chunk;
            *length = run;
            reader->position += run;
            return TEXT_STRETCH;
        }
        ++reader->position; // the special byte itself
        if (*special == '\n') {
            return TEXT_END_OF_LINE;
        }
        if (*special == TEXT_EOF_MARK) {
            read_past_mark(reader);
        }
        // A carriage return is simply dropped.
    }
    return TEXT_END_OF_FILE;
}

// True when one of the eight bytes of `v` is `byte`: the word-at-a-time
// test for a zero byte, which has no false alarms as a whole.
static bool has_byte(std::uint64_t v, unsigned char byte)
{
    constexpr std::uint64_t ones = 0x0101010101010101ULL;
    std::uint64_t x = v ^ (ones * byte);
    return ((x - ones) & ~x & (ones * 0x80U)) != 0;
}

// True when none of `length` bytes is a carriage return, Ctrl-Z or NUL,
// looked at eight bytes at a time.
static bool is_plain(const char* text, std::size_t length)
{
    std::size_t i = 0;
    for (; i + 8 <= length; i += 8) {
        std::uint64_t v = 0;
        std::memcpy(&v, text + i, sizeof v);
        if (has_byte(v, '\r') || has_byte(v, TEXT_EOF_MARK) || has_byte(v, 0)) {
            return false;
        }
    }
    for (; i < length; ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        if (c == '\r' || c == TEXT_EOF_MARK || c == '\0') {
            return false;
        }
    }
    return true;
}

bool text_take_plain_line(text_reader* reader, std::size_t limit, const char** text, std::size_t* length)
{
    if (reader->at_mark || !refill(reader)) {
        return false;
    }
    const char* chunk = reader->buffer + reader->position;
    std::size_t available = reader->end - reader->position;
    std::size_t window = available < limit + 2 ? available : limit + 2;
    const void* feed = std::memchr(chunk, '\n', window);
    if (feed == nullptr) {
        return false;
    }
    auto line = static_cast<std::size_t>(static_cast<const char*>(feed) - chunk);
    std::size_t body = line > 0 && chunk[line - 1] == '\r' ? line - 1 : line;
    if (body > limit || !is_plain(chunk, body)) {
        return false;
    }
    *text = chunk;
    *length = body;
    reader->position += line + 1;
    return true;
}

std::size_t text_window(text_reader* reader, const char** text)
{
    if (reader->at_mark || !refill(reader)) {
        return 0;
    }
    *text = reader->buffer + reader->position;
    return reader->end - reader->position;
}

void text_skip(text_reader* reader, std::size_t count)
{
    reader->position += count;
}

bool text_reader_reads_at(const text_reader* reader, std::int64_t* size, std::int64_t* next)
{
    bool untouched = reader->end == 0 && !reader->at_mark && !reader->failed;
    return untouched && file_reads_at(reader->stream, size, next);
}

void text_reader_hash(text_reader* reader, const char* bytes, std::size_t size)
{
    if (reader->hashing) {
        content_hash_add(&reader->hashed, bytes, size);
    }
}

void text_reader_move(text_reader* reader, std::int64_t offset)
{
    reader->position = 0;
    reader->end = 0;
    errno = 0;
    if (!file_seek(reader->stream, offset)) {
        reader->failed = true;
        reader->error = errno != 0 ? errno : EIO;
    }
}

char* text_end_line(char* out)
{
    out[0] = '\r';
    out[1] = '\n';
    return out + 2;
}

int text_put(std::FILE* stream, const char* text, std::size_t length)
{
    return RAILBLOCKS_FWRITE(text, 1, length, stream) == length ? 1 : 0;
}

void text_start_writeback(std::FILE* stream, long* from)
{
    int fd = fileno(stream);
    if (fd < 0 || std::fflush(stream) != 0) {
        return; // a write error stays in the stream's error flag for the caller to find
    }
    long to = std::ftell(stream);
    if (to <= *from) {
        return;
    }
#if defined(__linux__) && defined(SYNC_FILE_RANGE_WRITE)
    (void)sync_file_range(fd, *from, to - *from, SYNC_FILE_RANGE_WRITE);
#endif
    *from = to;
}
