/*
 * Asks questions and reads the answers a line at a time. The typed readers share `ask_until`,
 * which repeats `ask` until a lambda accepts the line; `ask` writes the prompt and `read_line`
 * flushes it before reading. Each lambda both judges the line and stores the result in its
 * reader's variables. The fallback is set before the loop, so it is what remains when input ends
 * first.
 */
#include "dialogue/prompt.h"

#include "blocks/rules.h"
#include "platform/console.h"

#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

static const char* const refusal = "\n\aError:\n";

void skip_rest_of_line()
{
    int c = console_read_char();
    while (c != '\n' && c != EOF) {
        c = console_read_char();
    }
}

int flush_output()
{
    // The error flag is tested as well because a write that failed earlier leaves it set, even
    // when this flush has nothing left to write and succeeds.
    return (std::fflush(stdout) == 0 && std::ferror(stdout) == 0) ? 1 : 0;
}

int read_line(char* buffer)
{
    buffer[0] = '\0';
    // The flush makes the prompt visible before the read blocks. The buffer is emptied first so
    // that each early return leaves an empty string.
    if (flush_output() == 0 || console_caught_ending() != 0) {
        return 0;
    }
    int c = console_read_char();
    if (c == EOF) {
        return 0;
    }
    int length = 0;
    long dropped = 0; // characters beyond the 127 the buffer keeps
    int last = c;
    for (; c != '\n' && c != EOF; c = console_read_char()) {
        if (length < LINE_SIZE - 1) {
            buffer[length++] = static_cast<char>(c);
        } else {
            ++dropped;
        }
        last = c;
    }
    // A carriage return before the line feed ends the line as the line feed does.
    if (c == '\n' && last == '\r') {
        // The carriage return may lie beyond the buffer: after 127 characters and "\r\n",
        // `dropped` is 1 and falls to 0, so the line counts as whole and 1 is returned. Otherwise
        // it is the last character kept. On an empty line `last` is the line feed itself, so
        // `length` cannot go below zero.
        if (dropped > 0) {
            --dropped;
        } else {
            --length;
        }
    }
    buffer[length] = '\0';
    if (c == EOF && console_caught_ending() != 0) {
        buffer[0] = '\0'; // a line cut short by the signal is no answer
        return 0;
    }
    return dropped > 0 ? 2 : 1;
}

int input_ended()
{
    bool ended = std::feof(stdin) != 0 || std::ferror(stdin) != 0 || std::ferror(stdout) != 0;
    return ended || console_caught_ending() != 0 ? 1 : 0;
}

void put_shown_on(std::FILE* stream, const char* text)
{
    // `next_shown` gets the address of `p` and moves it on, so the loop has no step of its own.
    for (const char* p = text; *p != '\0';) {
        std::fputc(next_shown(&p), stream);
    }
}

void put_shown(const char* text)
{
    put_shown_on(stdout, text);
}

void put_quoted(const char* text, const char* suffix)
{
    std::fputc('\'', stdout);
    put_shown(text);
    // The suffix is written as it stands, without the masking `text` gets, so it should be fixed
    // text such as ".bak".
    std::fputs(suffix, stdout);
    std::fputc('\'', stdout);
}

// Writes the prompt, unless input has already ended, and reads the answer.
static int ask(const char* prompt, char* line)
{
    if (input_ended() != 0) {
        line[0] = '\0';
        return 0;
    }
    std::fputs(prompt, stdout);
    return read_line(line);
}

// Asks `prompt` until `take` accepts an answer, refusing each other one
// with the refusal; false once input has ended first.
template <class Take> static bool ask_until(const char* prompt, const char* refused, Take take)
{
    char line[LINE_SIZE];
    // A cut line (2) is judged like a whole one, by the characters kept; only 0 ends the loop.
    while (ask(prompt, line) != 0) {
        if (take(line)) {
            return true;
        }
        std::fputs(refused, stdout);
    }
    return false;
}

int read_word(const char* prompt, char* dest, int size)
{
    dest[0] = '\0';
    int length = 0;
    ask_until(prompt, "\n\aError: Please enter a valid string.\n", [&](const char* line) {
        length = take_word(line, dest, size);
        return length > 0;
    });
    return length;
}

std::int16_t read_int(const char* prompt, std::int16_t low, std::int16_t high)
{
    std::int16_t value = low;
    ask_until(prompt, refusal, [&](const char* line) {
        std::int16_t typed = text_to_int(line);
        // A refused number puts `value` back to `low`. With a range of 1 to 10, typing 42 and then
        // ending the input returns 1, not 42.
        value = typed >= low && typed <= high ? typed : low;
        return typed >= low && typed <= high;
    });
    return value;
}

float read_real(const char* prompt, float low, float high)
{
    float value = low;
    ask_until(prompt, refusal, [&](const char* line) {
        const char* text = line;
        while (is_white_space(*text)) {
            ++text;
        }
        float typed = 0.0F;
        int in_range = 1;
        convert_decimal(text, &typed, &in_range);
        bool taken = in_range != 0 && typed >= low && typed <= high;
        value = taken ? typed : low;
        return taken;
    });
    return value;
}

int read_choice(const char* prompt, char yes, char no)
{
    int chosen = 0;
    ask_until(prompt, refusal, [&](const char* line) {
        char answer = ascii_upper(line[0]);
        chosen = answer == yes ? 1 : 0;
        // Only the first character counts, so "yes" passes for 'Y'. An empty line gives the
        // terminator, which matches neither letter and is refused.
        return answer == yes || answer == no;
    });
    return chosen;
}

void read_unit(const char* prompt, char* dest)
{
    // Written before the first prompt so that `dest` holds a valid unit even if no answer comes.
    std::strcpy(dest, "FEET");
    ask_until(prompt, refusal, [&](const char* line) {
        const char* unit = unit_of_answer(line);
        if (unit != nullptr) {
            std::strcpy(dest, unit);
        }
        return unit != nullptr;
    });
}

int wait_for_enter()
{
    if (input_ended() != 0) {
        return EOF;
    }
    std::fputs(PAUSE_TEXT, stdout);
    if (flush_output() == 0) {
        return EOF;
    }
    return console_read_char();
}
