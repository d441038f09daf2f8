#include "platform/textfile.h"

#include <cstring>

std::size_t text_read_line(std::FILE* stream, char* buffer, std::size_t size)
{
    std::size_t count = 0;
    while (count + 1 < size) {
        int c = getc_unlocked(stream);
        if (c == EOF) {
            break;
        }
        if (c == '\r') {
            continue;
        }
        if (c == TEXT_EOF_MARK) {
            std::ungetc(c, stream);
            break;
        }
        buffer[count++] = static_cast<char>(c);
        if (c == '\n') {
            break;
        }
    }
    buffer[count] = '\0';
    return count;
}

int text_write(std::FILE* stream, const char* text, std::size_t length)
{
    // Translate into a local buffer, so a line costs one write call.
    char out[512];
    std::size_t used = 0;
    for (std::size_t i = 0; i < length; ++i) {
        if (used + 2 > sizeof out) {
            if (fwrite_unlocked(out, 1, used, stream) != used) {
                return 0;
            }
            used = 0;
        }
        if (text[i] == '\n') {
            out[used++] = '\r';
        }
        out[used++] = text[i];
    }
    return fwrite_unlocked(out, 1, used, stream) == used ? 1 : 0;
}
