#include "datafile/line_scan.h"

#include <cstring>

#include "platform/textfile.h"
#include "text/convert.h"

void line_words_start(line_words* words)
{
    words->count = 0;
    words->in_word = false;
    words->more = false;
    words->nul = false;
    words->word_length = 0;
    words->used = 0;
    std::memset(words->text, 0, 3);
}

static void end_word(line_words* words)
{
    words->in_word = false;
}

static void add_byte(line_words* words, char c)
{
    if (!words->in_word) {
        if (words->count == FIELD_COUNT + 1) {
            words->more = true;
            return;
        }
        if (words->count > 0) {
            words->text[words->used++] = ' ';
        }
        ++words->count;
        words->in_word = true;
        words->word_length = 0;
    }
    if (words->word_length == WORD_LIMIT) {
        // A NUL byte after the word tells the scan it was read only in part.
        words->text[words->used++] = '\0';
        ++words->word_length;
        return;
    }
    if (words->word_length < WORD_LIMIT) {
        words->text[words->used++] = c;
        ++words->word_length;
    }
}

void line_words_add(line_words* words, const char* text, std::size_t length)
{
    // The byte after the text stays a terminator, so no number is read past its end.
    for (std::size_t i = 0; i < length; ++i) {
        char c = text[i];
        if (c == '\0') {
            words->nul = true;
            end_word(words);
        } else if (is_white_space(c)) {
            end_word(words);
        } else {
            add_byte(words, c);
        }
    }
    std::memset(words->text + words->used, 0, 3);
}

line_text line_words_text(const line_words* words)
{
    return {words->text, words->used, words->more, words->nul};
}
