/*
 * Asks for the data file's name in a loop that clears the screen, writes the question, reads one
 * line and judges it by its length and first character alone.
 */
#include "dialogue/file_question.h"

#include <cstdio>
#include <cstring>

#include "dialogue/prompt.h"
#include "screen/screen.h"

static bool is_name_start(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

char* ask_file_name(char* buffer)
{
    for (;;) {
        clear_screen();
        std::fputs("\n\n\t\t\tEnter the name of a data file\n\t\t\t-----------------------------\n\n\n"
                   "Please enter a file name, \nor press Return for default file: ",
                   stdout);
        int got = read_line(buffer);
        if (got == 0) {
            return nullptr;
        }
        // A name longer than the buffer would be cut into the name of another file.
        if (got == 1 && is_name_start(buffer[0])) {
            return buffer;
        }
        if (got == 1 && buffer[0] == '\0') {
            std::strcpy(buffer, DEFAULT_FILE_NAME);
            return buffer;
        }
        std::fputs("\n\aError: Please enter a valid file name.\n", stdout);
        wait_for_enter();
        // Checked here so that, when input ends during the pause, the loop does not clear the
        // screen and write the question again before read_line returns 0.
        if (input_ended() != 0) {
            return nullptr;
        }
    }
}
