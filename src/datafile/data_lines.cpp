#include "datafile/datafile.h"

#include <cstring>

#include "datafile/usual_line.h"

void data_lines_start(data_lines* lines, std::FILE* stream, bool hash)
{
    text_reader_start(&lines->reader, stream, hash);
    line_words_start(&lines->words);
    lines->number = 0;
    lines->ended_by_feed = true;
    lines->in_place = true;
}

bool data_lines_next(data_lines* lines)
{
    const char* plain = nullptr;
    std::size_t plain_length = 0;
    // The usual line is scanned where it stands; only a long or odd one is collected word by word.
    if (lines->in_place && text_take_plain_line(&lines->reader, WORD_LIMIT, &plain, &plain_length)) {
        lines->line = {plain, plain_length, false, false};
        ++lines->number;
        lines->ended_by_feed = true;
        return true;
    }
    line_words_start(&lines->words);
    bool any = false;
    for (;;) {
        const char* text = nullptr;
        std::size_t length = 0;
        text_piece piece = text_next_piece(&lines->reader, &text, &length);
        if (piece == TEXT_STRETCH) {
            line_words_add(&lines->words, text, length);
            any = true;
            continue;
        }
        if (piece == TEXT_END_OF_LINE || any) {
            // A last line without its line feed is a line all the same.
            ++lines->number;
            lines->ended_by_feed = piece == TEXT_END_OF_LINE;
            lines->line = line_words_text(&lines->words);
            return true;
        }
        return false;
    }
}

bool data_lines_take_usual(data_lines* lines, block* record)
{
    const char* text = nullptr;
    std::size_t available = lines->in_place ? text_window(&lines->reader, &text) : 0;
    if (available == 0) {
        return false;
    }
    // Near the end of the buffer the line is looked at in a copy, with zeros behind it.
    char tail[USUAL_LINE_WINDOW] = {};
    if (available < USUAL_LINE_WINDOW) {
        std::memcpy(tail, text, available);
        text = tail;
    }
    std::size_t taken = scan_usual_line(text, record);
    if (taken == 0) {
        return false;
    }
    text_skip(&lines->reader, taken);
    ++lines->number;
    lines->ended_by_feed = true;
    return true;
}
