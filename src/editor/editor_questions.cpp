/*
 * Asks on the message line and waits for the answer in a loop of its own: draw, read a key, act on
 * it. Each pass checks for the end of the run before it looks at the key, so an Enter read after
 * an ending signal takes nothing.
 */
#include "editor/editor_questions.h"

#include "editor/editor_view.h"
#include "editor/line_editing.h"
#include "editor/terminal_io.h"
#include "platform/console.h"

bool run_ends(int key)
{
    return console_caught_ending() != 0 || (key == KEY_CODE_NONE && console_input_gone());
}

answer_kind read_text(const edit_session* session, const std::string& label, std::string* text, bool colour)
{
    line_edit line = line_of("", false);
    for (;;) {
        std::string shown_line = line.text;
        // The caret is marked in a copy, so the "_" never gets into the answer: "abc" with the
        // caret at 1 shows as "a_bc".
        shown_line.insert(line.caret, "_");
        draw_editor(session, nullptr, label + shown_line, colour);
        int key = next_key();
        if (run_ends(key)) {
            return ANSWER_ENDED;
        }
        if (key == '\n' || key == KEY_CODE_ENTER) {
            *text = line.text;
            return ANSWER_TAKEN;
        }
        if (key == ESCAPE_KEY || key == control_key('C')) {
            return ANSWER_CANCELLED;
        }
        (void)line_edit_key(&line, key);
    }
}

int ask_key(const edit_session* session, const std::string& question, const std::string& keys, bool colour)
{
    for (;;) {
        draw_editor(session, nullptr, question, colour);
        int key = next_key();
        if (run_ends(key)) {
            return -1;
        }
        if (key == ESCAPE_KEY) {
            return 0;
        }
        // An answer is thus 1 to 255, never mistaken for the 0 of Esc or the -1 of an ending run.
        if (key > 0 && key < 256 && keys.find(static_cast<char>(key)) != std::string::npos) {
            return key;
        }
    }
}
