// The editor's model without a terminal: what it asks is a value in its
// state that the next keys answer, each answer carried out by what it was
// asked for; and its screen as cells, what is asked on the message line.
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "editor/editor_actions.h"
#include "editor/editor_input.h"
#include "editor/editor_view.h"
#include "session/session.h"
#include "support/environment.h"
#include "support/folder.h"
#include "support/lists.h"
#include "support/memory_file.h"

namespace {

const std::string& layout = EDITOR_TEST_LAYOUT;

// The key codes of the words of `keys`: a word of one character is that
// character, and Enter, Esc, Tab, Ctrl-C, Ctrl-Z and Down are named.
std::vector<int> codes_of(const std::string& keys)
{
    std::vector<int> codes;
    std::istringstream words(keys);
    std::string word;
    while (words >> word) {
        if (word == "Enter") {
            codes.push_back('\n');
        } else if (word == "Esc") {
            codes.push_back(ESCAPE_KEY);
        } else if (word == "Tab") {
            codes.push_back('\t');
        } else if (word == "Space") {
            codes.push_back(' ');
        } else if (word == "Ctrl-C") {
            codes.push_back(control_key('C'));
        } else if (word == "Ctrl-Z") {
            codes.push_back(control_key('Z'));
        } else if (word == "Down") {
            codes.push_back(KEY_CODE_DOWN);
        } else {
            codes.insert(codes.end(), word.begin(), word.end());
        }
    }
    return codes;
}

struct EditorInputTest : ::testing::Test {
    void SetUp() override
    {
        folder = make_temporary_folder("editor-input-");
        // Unsaved work kept in the test's own folder, never in the tester's state folder.
        std::filesystem::create_directory(folder / "state");
#if defined(_WIN32)
        state_home = std::make_unique<variable_as>("LOCALAPPDATA", (folder / "state").string());
#else
        state_home = std::make_unique<variable_as>("XDG_STATE_HOME", (folder / "state").string());
#endif
        path = folder / "layout.dat";
        std::ofstream(path, std::ios::binary) << layout;
        std::filesystem::current_path(folder); // a short name on the status line
        ASSERT_TRUE(session_open(&session, "layout.dat"));
        editor_window(&state, 24, 80);
    }
    void TearDown() override
    {
        session_close(&session);
        std::filesystem::current_path(std::filesystem::temp_directory_path());
        std::filesystem::remove_all(folder);
    }
    // Hands the keys of `keys` to the model, one at a time, as a front end
    // would; returns the step of the last.
    editor_step press(const std::string& keys)
    {
        editor_step step = editor_step::GOES_ON;
        for (int code : codes_of(keys)) {
            step = editor_take_key(&state, {code, {}});
        }
        return step;
    }
    std::string screen_row(int row) const
    {
        return row_text(editor_screen(&state), row);
    }
    const block* record_at(long row) const
    {
        cursor_target at{};
        return session_target_at(&session, row, &at) ? at.record : nullptr;
    }
    std::filesystem::path folder;
    std::unique_ptr<variable_as> state_home;
    std::filesystem::path path;
    edit_session session{};
    editor_state state{&session, {}, 0, 0};
};

} // namespace

TEST_F(EditorInputTest, AQuestionWaitsInTheStateForAKeyOfItsAnswers)
{
    press("x");
    ASSERT_EQ(state.prompt.kind, prompt_kind::QUESTION);
    EXPECT_EQ(screen_row(22), "Remove block MAIN with its structure parts? (y/n) ");
    // Keys that answer nothing leave the question as it stands, the records too.
    press("z j 1 Enter");
    EXPECT_EQ(state.prompt.kind, prompt_kind::QUESTION);
    EXPECT_EQ(session.cursor, 0);
    press("n");
    EXPECT_EQ(state.prompt.kind, prompt_kind::NONE);
    EXPECT_EQ(session_records(&session), 4);
    press("x Esc");
    EXPECT_EQ(state.prompt.kind, prompt_kind::NONE);
    EXPECT_EQ(session_records(&session), 4);
    // On a part's row the question names the part, and y removes it alone.
    press("j j x");
    EXPECT_EQ(state.prompt.text, "Remove the bottom structure part of MAIN? (y/n) ");
    press("y");
    EXPECT_EQ(session_records(&session), 3);
    EXPECT_TRUE(session.modified);
    // The side question offers the free sides, and its answer opens the part's form.
    press("g p");
    EXPECT_EQ(state.prompt.text, "Structure part of MAIN on which side: (r)ight, (t)op, (b)ottom? ");
    press("l");
    EXPECT_EQ(state.prompt.kind, prompt_kind::QUESTION) << "l is no free side";
    press("b");
    ASSERT_EQ(state.prompt.kind, prompt_kind::FORM);
    EXPECT_EQ(state.prompt.form.title, "New bottom structure part of MAIN");
    EXPECT_EQ(screen_row(1), "New bottom structure part of MAIN");
}

TEST_F(EditorInputTest, AFormIsTakenWithItsChangesOrStaysOpenWithItsRefusal)
{
    press("Enter");
    ASSERT_EQ(state.prompt.kind, prompt_kind::FORM);
    EXPECT_EQ(state.prompt.form.title, "Block MAIN");
    // The length is the first field, and the first character typed replaces it.
    press("5 0 Enter");
    ASSERT_EQ(state.prompt.kind, prompt_kind::FORM);
    EXPECT_EQ(state.prompt.form.error, "length: '50' is outside 100 to 10000");
    EXPECT_EQ(screen_row(22), "length: '50' is outside 100 to 10000");
    EXPECT_FALSE(session.modified);
    // The field refused is current again, its value to be replaced.
    EXPECT_TRUE(state.prompt.form.fresh);
    press("5 0 0 0 Enter");
    EXPECT_EQ(state.prompt.kind, prompt_kind::NONE);
    EXPECT_FLOAT_EQ(record_at(0)->length, 5000.0F);
    // A form left with Esc changes nothing, and a new block's form adds only when taken.
    press("Enter 1 2 3 4 Esc");
    EXPECT_FLOAT_EQ(record_at(0)->length, 5000.0F);
    press("a D E P O T Enter");
    ASSERT_EQ(state.prompt.kind, prompt_kind::FORM);
    EXPECT_EQ(state.prompt.form.title, "New block DEPOT");
    press("1 5 0 Tab F E E T Tab A B S Tab 1 5 Tab 3 Enter");
    EXPECT_EQ(state.prompt.kind, prompt_kind::NONE) << state.prompt.form.error;
    ASSERT_EQ(session_records(&session), 5);
    EXPECT_STREQ(record_at(4)->name, "DEPOT");
    EXPECT_EQ(record_at(4)->through_speed, 15);
    // A name in use is refused before any form is opened for it.
    press("a y a r d Enter");
    EXPECT_EQ(state.prompt.kind, prompt_kind::NONE);
    EXPECT_EQ(session.message.rfind("name: 'YARD' is in use", 0), 0U) << session.message;
}

TEST_F(EditorInputTest, ALineIsTypedWithItsCaretAndTakenByWhatItWasAskedFor)
{
    press("/ Y A");
    ASSERT_EQ(state.prompt.kind, prompt_kind::LINE);
    EXPECT_EQ(screen_row(22), "/YA_");
    press("Enter");
    EXPECT_EQ(session.cursor, 3);
    EXPECT_EQ(session.search, "YA");
    // Enter alone finds the last name again.
    press("/ Enter");
    EXPECT_EQ(session.message, "the search went round to the top");
    // Ctrl-C leaves a line as Esc does: nothing is renamed.
    press("r D E P O T Ctrl-C");
    EXPECT_EQ(state.prompt.kind, prompt_kind::NONE);
    EXPECT_STREQ(record_at(3)->name, "YARD");
    press("r D E P O T Enter");
    EXPECT_STREQ(record_at(3)->name, "DEPOT");
    // The command line, and its refusal in the message.
    press(": s e t Space t h r o u g h _ s p e e d = 2 0 Enter");
    EXPECT_EQ(record_at(3)->through_speed, 20);
    press(": s e t Space t h r o u g h _ s p e e d = 9 9 Enter");
    EXPECT_EQ(session.message, "through_speed: '99' is outside 5 to 60");
    EXPECT_EQ(screen_row(22), "through_speed: '99' is outside 5 to 60");
    // The next key of the table clears the message; a resize does not.
    (void)editor_take_key(&state, {KEY_CODE_RESIZE, {}});
    EXPECT_FALSE(session.message.empty());
    press("k");
    EXPECT_TRUE(session.message.empty());
}

TEST_F(EditorInputTest, QuittingAsksAboutUnsavedChangesAndCtrlZStopsWhateverIsAsked)
{
    EXPECT_EQ(press("q"), editor_step::QUITS);
    press("r D E P O T Enter");
    EXPECT_EQ(press("q"), editor_step::GOES_ON);
    EXPECT_EQ(state.prompt.text, "There are unsaved changes: (s)ave, (d)iscard, (c)ancel? ");
    // Ctrl-Z stops the editor and leaves the question for fg.
    EXPECT_EQ(press("Ctrl-Z"), editor_step::STOPS);
    EXPECT_EQ(state.prompt.kind, prompt_kind::QUESTION);
    EXPECT_EQ(press("c"), editor_step::GOES_ON);
    EXPECT_EQ(state.prompt.kind, prompt_kind::NONE);
    EXPECT_EQ(read_whole_file(path), layout);
    EXPECT_EQ(press("q s"), editor_step::QUITS);
    EXPECT_EQ(read_whole_file(path).rfind("DEPOT ", 0), 0U);
    // Typing in a form stops with Ctrl-Z as well, what was typed kept.
    press("Enter 2 2 2 2 Ctrl-Z");
    ASSERT_EQ(state.prompt.kind, prompt_kind::FORM);
    EXPECT_EQ(state.prompt.form.values[0], "2222");
}

TEST_F(EditorInputTest, TheMouseSelectsScrollsAndOpensAForm)
{
    (void)editor_take_key(&state, {KEY_CODE_MOUSE, {3, 5, MOUSE_CLICK}});
    EXPECT_EQ(session.cursor, 1);
    EXPECT_EQ(state.prompt.kind, prompt_kind::NONE);
    (void)editor_take_key(&state, {KEY_CODE_MOUSE, {0, 5, MOUSE_WHEEL_DOWN}});
    EXPECT_EQ(session.cursor, 3);
    // A click off the records' rows, or one curses could not tell, selects nothing.
    (void)editor_take_key(&state, {KEY_CODE_MOUSE, {1, 5, MOUSE_CLICK}});
    (void)editor_take_key(&state, {KEY_CODE_MOUSE, {2, 5, 0}});
    EXPECT_EQ(session.cursor, 3);
    (void)editor_take_key(&state, {KEY_CODE_MOUSE, {2, 5, MOUSE_DOUBLE_CLICK}});
    ASSERT_EQ(state.prompt.kind, prompt_kind::FORM);
    EXPECT_EQ(state.prompt.form.title, "Block MAIN");
}

TEST_F(EditorInputTest, UnsavedWorkKeptByAnEarlierRunIsOfferedAsAQuestion)
{
    press("r D E P O T Enter");
    ASSERT_TRUE(session_keep_unsaved(&session));
    session_close(&session);
    for (char answer : {'n', 'y'}) {
        SCOPED_TRACE(answer);
        session = edit_session{};
        ASSERT_TRUE(session_open(&session, path.c_str()));
        if (answer == 'n') {
            // Kept again, to be deleted by the answer n.
            ASSERT_TRUE(session_keep_unsaved(&session));
        }
        offer_recovery(&state);
        ASSERT_EQ(state.prompt.kind, prompt_kind::QUESTION);
        EXPECT_EQ(screen_row(22),
                  "An earlier run left blocks it did not save: take them (y) or delete them (n)? ");
        press(std::string(1, answer));
        EXPECT_EQ(state.prompt.kind, prompt_kind::NONE);
        EXPECT_EQ(session.modified, answer == 'y');
        EXPECT_STREQ(record_at(0)->name, answer == 'y' ? "DEPOT" : "MAIN");
        if (answer == 'n') {
            session_close(&session);
            session = edit_session{};
            ASSERT_TRUE(session_open(&session, path.c_str()));
            offer_recovery(&state);
            EXPECT_EQ(state.prompt.kind, prompt_kind::NONE) << "the answer n deleted the work";
            // The work of the first run, kept once more for the answer y.
            press("r D E P O T Enter");
            ASSERT_TRUE(session_keep_unsaved(&session));
            session_close(&session);
        }
    }
    EXPECT_EQ(read_whole_file(path), layout);
}

TEST_F(EditorInputTest, TheScreenIsCellsWithTheirLooks)
{
    screen_cells screen = editor_screen(&state);
    ASSERT_EQ(screen.rows, 24);
    ASSERT_EQ(screen.columns, 80);
    EXPECT_EQ(cell_at(screen, 0, 1).look, LOOK_STATUS);
    EXPECT_EQ(row_text(screen, 0),
              " layout.dat  4 records  row 1/4" + std::string(33, ' ') + "l: more columns ");
    EXPECT_EQ(cell_at(screen, 1, 0).look, LOOK_BOLD);
    EXPECT_EQ(cell_at(screen, 2, 0).look, LOOK_SELECTED) << "the cursor's row";
    // A part's row: its block's name dimmed, and selected once the cursor is on it.
    EXPECT_EQ(row_text(screen, 3).rfind("MAIN \u00b7left", 0), 0U) << row_text(screen, 3);
    EXPECT_EQ(cell_at(screen, 3, 0).look, LOOK_DIM);
    EXPECT_EQ(cell_at(screen, 3, 5).look, LOOK_PLAIN);
    press("j");
    screen = editor_screen(&state);
    EXPECT_EQ(cell_at(screen, 3, 3).look, LOOK_SELECTED | LOOK_DIM);
    EXPECT_EQ(cell_at(screen, 3, 4).look, LOOK_SELECTED);
    EXPECT_EQ(cell_at(screen, 23, 0).look, LOOK_DIM);
    EXPECT_EQ(row_text(screen, 23).rfind("q quit  s save", 0), 0U);
    // The key page stands over the whole window until any key.
    press("?");
    EXPECT_EQ(screen_row(0), "railblocks edit: the keys");
    press("x");
    EXPECT_EQ(state.prompt.kind, prompt_kind::NONE);
    EXPECT_EQ(session_records(&session), 4) << "the key that closes the page does nothing more";
    // A window too small says so.
    editor_window(&state, 24, 79);
    EXPECT_EQ(screen_row(0), "railblocks edit needs");
    EXPECT_EQ(screen_row(2), "this one is 79 x 24.");
}
