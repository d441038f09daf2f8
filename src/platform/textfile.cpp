#include "platform/textfile.h"

#include <cstring>
#include <fcntl.h>

void text_reader_start(text_reader* reader, std::FILE* stream)
{
    reader->stream = stream;
    reader->position = 0;
    reader->end = 0;
    reader->at_mark = false;
}

static bool refill(text_reader* reader)
{
    if (reader->position < reader->end) {
        return true;
    }
    reader->position = 0;
    reader->end = fread_unlocked(reader->buffer, 1, sizeof reader->buffer, reader->stream);
    return reader->end > 0;
}

// Copies `length` bytes to `out`, leaving out carriage returns.  Returns the
// number of bytes stored.
static std::size_t copy_without_returns(char* out, const char* in, std::size_t length)
{
    std::size_t stored = 0;
    while (length > 0) {
        const void* found = std::memchr(in, '\r', length);
        std::size_t run =
            found == nullptr ? length : static_cast<std::size_t>(static_cast<const char*>(found) - in);
        std::memcpy(out + stored, in, run);
        stored += run;
        if (found == nullptr) {
            break;
        }
        in += run + 1;
        length -= run + 1;
    }
    return stored;
}

std::size_t text_read_line(text_reader* reader, char* line, std::size_t size)
{
    std::size_t count = 0;
    bool ended = false;
    while (!ended && !reader->at_mark && count + 1 < size && refill(reader)) {
        const char* chunk = reader->buffer + reader->position;
        std::size_t available = reader->end - reader->position;
        std::size_t take = available < size - 1 - count ? available : size - 1 - count;
        const void* feed = std::memchr(chunk, '\n', take);
        if (feed != nullptr) {
            take = static_cast<std::size_t>(static_cast<const char*>(feed) - chunk) + 1;
            ended = true;
        }
        const void* mark = std::memchr(chunk, TEXT_EOF_MARK, take);
        if (mark != nullptr) {
            take = static_cast<std::size_t>(static_cast<const char*>(mark) - chunk);
            reader->at_mark = true;
            ended = false;
        }
        count += copy_without_returns(line + count, chunk, take);
        reader->position += take;
    }
    line[count] = '\0';
    return count;
}

int text_write(std::FILE* stream, const char* text, std::size_t length)
{
    // Translate into a local buffer, so that a line costs one write call.
    char out[1024];
    std::size_t used = 0;
    while (length > 0) {
        const void* found = std::memchr(text, '\n', length);
        std::size_t run =
            found == nullptr ? length : static_cast<std::size_t>(static_cast<const char*>(found) - text);
        std::size_t piece = run < sizeof out - 2 ? run : sizeof out - 2;
        if (used + piece + 2 > sizeof out) {
            if (fwrite_unlocked(out, 1, used, stream) != used) {
                return 0;
            }
            used = 0;
        }
        std::memcpy(out + used, text, piece);
        used += piece;
        text += piece;
        length -= piece;
        if (piece == run && found != nullptr) {
            out[used++] = '\r';
            out[used++] = '\n';
            ++text;
            --length;
        }
    }
    return fwrite_unlocked(out, 1, used, stream) == used ? 1 : 0;
}

void text_start_writeback(std::FILE* stream)
{
    int fd = fileno(stream);
    if (fd < 0 || std::fflush(stream) != 0) {
        return; // a write error stays in the stream's error flag for the caller to find
    }
#ifdef SYNC_FILE_RANGE_WRITE
    (void)sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
#endif
}
