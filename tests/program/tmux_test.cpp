// The program on a real terminal: tmux runs it in an 80 x 25 UTF-8 pane, and
// the captured screen is checked cell by cell against the diagram's pixels.
#include <algorithm>
#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "datafile/datafile.h"
#include "datafile/line_format.h"
#include "datafile/usual_line.h"
#include "diagram/diagram.h"
#include "dialogue/file_messages.h"
#include "dialogue/file_question.h"
#include "editor/editor_keymap.h"
#include "menu/display.h"
#include "platform/terminal.h"
#include "screen/screen.h"
#include "support/console.h"
#include "support/folder.h"
#include "support/golden.h"
#include "support/lists.h"
#include "support/locale.h"
#include "support/memory_file.h"
#include "support/seen_screen.h"
#include "support/session.h"
#include "support/transcripts.h"

namespace {

const std::string& layout = full_layout;

// Splits captured UTF-8 text into rows of cells, each cell one code point,
// padded with blanks to `columns` cells and `rows` rows.
std::vector<std::u32string> cells_of(const std::string& text, std::size_t rows_wanted = 25,
                                     std::size_t columns = 80)
{
    std::vector<std::u32string> rows(1);
    for (std::size_t i = 0; i < text.size();) {
        auto byte = static_cast<unsigned char>(text[i]);
        if (byte == '\n') {
            rows.emplace_back();
            ++i;
            continue;
        }
        char32_t code = byte;
        std::size_t length = 1;
        if (byte >= 0xE0 && i + 2 < text.size()) {
            code = ((byte & 0x0FU) << 12) | ((static_cast<unsigned char>(text[i + 1]) & 0x3FU) << 6) |
                   (static_cast<unsigned char>(text[i + 2]) & 0x3FU);
            length = 3;
        } else if (byte >= 0xC0 && i + 1 < text.size()) {
            code = ((byte & 0x1FU) << 6) | (static_cast<unsigned char>(text[i + 1]) & 0x3FU);
            length = 2;
        }
        rows.back().push_back(code);
        i += length;
    }
    rows.resize(rows_wanted);
    for (std::u32string& row : rows) {
        row.resize(columns, U' ');
    }
    return rows;
}

bool has_braille(const std::string& text)
{
    return text.find("\xe2\xa0") != std::string::npos || text.find("\xe2\xa1") != std::string::npos ||
           text.find("\xe2\xa2") != std::string::npos || text.find("\xe2\xa3") != std::string::npos;
}

std::u32string ascii(const std::string& text, std::size_t columns = 80)
{
    std::u32string wide(text.begin(), text.end());
    wide.resize(columns, U' ');
    return wide;
}

class TmuxTest : public ::testing::Test {
  protected:
    virtual int rows() const
    {
        return 25;
    }
    virtual int columns() const
    {
        return 80;
    }
    // The locale the program runs in.
    virtual const char* locale() const
    {
        return "C.UTF-8";
    }
    // Variables set for the pane before LANG and LC_ALL ("NAME=value ").
    virtual std::string environment() const
    {
        return "";
    }
    // The command line (for bash) the pane runs: the program itself, or a
    // shell to start it from.
    virtual std::string command() const
    {
        return RAILBLOCKS_BINARY;
    }
    // Whether the command runs under pane.sh (below), which tells when it
    // has ended; a shell the tests start the program from is the pane's own
    // process, as a user's is, so that a closed terminal reaches it first.
    virtual bool marks_its_end() const
    {
        return true;
    }

    void SetUp() override
    {
        if (shell_output("command -v tmux").empty()) {
            const char* required = std::getenv("RAILBLOCKS_REQUIRE_TMUX");
            if (required != nullptr && std::string(required) == "1") {
                FAIL() << "tmux is needed for this test (apt-get install tmux)";
            }
            GTEST_SKIP() << "tmux is not installed; set RAILBLOCKS_REQUIRE_TMUX=1 to make this a failure";
        }
        std::string name_template = temporary_root() + "/railblocks-tmux-XXXXXX";
        ASSERT_NE(mkdtemp(name_template.data()), nullptr);
        folder = name_template;
        socket = "railblocks-test-" + std::to_string(getpid());
        std::ofstream(folder / "RAILDATA.DAT", std::ios::binary) << layout;
        // Panes start under bash whatever the user's login shell, as the tests' commands are written for it.
        std::ofstream(folder / "tmux.conf")
            << "set -g status off\nset -g remain-on-exit on\nset -g default-shell /bin/bash\n";
        // Each pane's command is run under this script, which stays once the
        // command has ended and marks its exit status in the pane's title,
        // after every byte the command wrote: tmux may close a pane whose
        // process has ended before it has read the last of its output (the
        // terminal's restore), and may never learn the status. The shell
        // outlives the keyboard's signals that reach the whole pane.
        std::ofstream(folder / "pane.sh") << "trap : INT QUIT\nbash -c \"$1\"\n"
                                             "printf '\\033]2;ended %d\\033\\\\' \"$?\"\n"
                                             "exec sleep infinity\n";
        std::string start = "cd " + folder.string() + " && env " + environment() +
                            "XDG_STATE_HOME=" + (folder / ".state").string() + " LANG=" + locale() +
                            " LC_ALL=" + locale() + " tmux -u -L " + socket +
                            " -f tmux.conf new-session -d -x " + std::to_string(columns()) + " -y " +
                            std::to_string(rows()) + " -s rb " +
                            shell_quoted(marks_its_end() ? in_pane(command()) : command());
        ASSERT_EQ(std::system(start.c_str()), 0);
        started = true;
        // Ends the server should this test process die without its TearDown (a crash, a timeout).
        std::string watchdog = "(while kill -0 " + std::to_string(getpid()) +
                               " 2>/dev/null; do sleep 1; done; tmux -L " + socket +
                               " kill-server) >/dev/null 2>&1 </dev/null &";
        ASSERT_EQ(std::system(watchdog.c_str()), 0);
    }

    void TearDown() override
    {
        if (started) {
            // A program still running under pane.sh is killed, with the
            // script, before its terminal closes: the hang-up of the script
            // can reach it as it ends of the input it lost, and a sanitizer's
            // leak check that a signal comes into then never ends, spinning on
            // a processor.  The script leads the pane's process group, which
            // the program (and the leak check's tracer) stays in.
            pid_t leader = std::atoi(pane_leader().c_str());
            if (marks_its_end() && leader > 1) {
                kill(-leader, SIGKILL);
            }
            tmux("kill-server");
        }
        if (!folder.empty()) {
            std::filesystem::remove_all(folder);
        }
    }

    std::string tmux(const std::string& arguments) const
    {
        return shell_output("tmux -u -L " + socket + " " + arguments + " 2>/dev/null");
    }

    // What tmux runs for the command line `line`: the line under pane.sh.
    std::string in_pane(const std::string& line) const
    {
        return "bash " + shell_quoted((folder / "pane.sh").string()) + " " + shell_quoted(line);
    }

    // Runs the command line `line` in the pane, in place of what ran there.
    void respawn(const std::string& line) const
    {
        tmux("select-pane -t rb -T '' \\; respawn-pane -k -t rb " + shell_quoted(in_pane(line)));
    }

    void keys(const std::string& keys) const
    {
        tmux("send-keys -t rb " + keys);
    }

    std::string screen(bool with_escapes = false) const
    {
        return tmux(std::string("capture-pane -p -t rb") + (with_escapes ? " -e" : ""));
    }

    // True once `condition` holds: it is looked at again and again (each
    // look asks tmux, which paces the loop), with no pause of a measured
    // length; ten seconds only bound a test that fails.
    template <class Condition> static bool eventually(Condition condition)
    {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            if (condition()) {
                return true;
            }
            std::this_thread::yield();
        }
        return condition();
    }

    // What became of a program once its terminal was closed.
    struct after_the_terminal {
        bool kept;  // its unsaved work is in the state folder
        bool ended; // it is no longer running
    };

    // Closes the terminal of the program `pid` (the tmux server goes, and with
    // it every pane) and waits for the program to end with its work kept; a
    // program still running after is killed, so that none is left spinning.
    after_the_terminal close_the_terminal_of(std::string pid) const
    {
        pid.erase(pid.find_last_not_of('\n') + 1);
        tmux("kill-server");
        bool kept = eventually([&] { return files_in(session_state_folder(folder.string())).size() == 1; });
        // Ended once gone, or once a zombie its parent has yet to reap.
        bool ended = eventually([&] {
            return shell_output("ps -o stat= -p " + pid + " 2>/dev/null").find_first_not_of("Z \n") ==
                   std::string::npos;
        });
        [[maybe_unused]] int killed = std::system(("kill -9 " + pid + " 2>/dev/null").c_str());
        return {kept, ended};
    }

    // The row of the screen that begins with `start`, or "".
    std::string row_starting(const std::string& start) const
    {
        std::string text = screen();
        std::size_t at = text.find("\n" + start);
        if (at == std::string::npos) {
            return "";
        }
        return text.substr(at + 1, text.find('\n', at + 1) - at - 1);
    }

    bool wait_for_row(const std::string& start, const std::string& holding) const
    {
        return eventually([&] { return row_starting(start).find(holding) != std::string::npos; });
    }

    // Waits for the screen to show `text`.
    bool wait_for(const std::string& text) const
    {
        return eventually([&] { return screen().find(text) != std::string::npos; });
    }

    // The screen's cells once the whole diagram shows on an 80-by-25
    // window, or as they stand after ten seconds: a redraw takes its time on
    // a busy machine.
    std::vector<std::u32string> cells_when_drawn() const;

    // The process id of the program running in the pane, whatever shells
    // stand between: the user's own shell may start a command without
    // handing the pane's process over to it (dash does not).  The pane's
    // first process leads the session all of them are in.
    std::string program_pid() const
    {
        std::string pid = shell_output("pgrep -x railblocks -s " + pane_leader());
        return pid.substr(0, pid.find('\n'));
    }

    // The pane's first process, which leads the session of all of them.
    std::string pane_leader() const
    {
        std::string leader = tmux("display-message -p -t rb '#{pane_pid}'");
        leader.erase(leader.find_last_not_of('\n') + 1);
        return leader;
    }

    // The exit status of the pane's command (128 + the signal that ended
    // it), once pane.sh has marked it, by which time the screen shows all
    // that the command wrote; "" if it is still running after ten seconds.
    std::string how_it_ended() const
    {
        std::string title;
        eventually([&] {
            title = tmux("display-message -p -t rb '#{pane_title}'");
            return title.rfind("ended ", 0) == 0;
        });
        if (title.rfind("ended ", 0) != 0) {
            return "";
        }
        return title.substr(6, title.find('\n') - 6);
    }

    // True once the pane's command has ended and its last output is shown.
    bool wait_for_exit() const
    {
        return !how_it_ended().empty();
    }

    // Takes the default file and displays MAIN; true once the pause shows.
    bool show_diagram() const
    {
        if (!wait_for("or press Return for default file:")) {
            return false;
        }
        keys("Enter");
        if (!wait_for("Enter the # of your choice")) {
            return false;
        }
        keys("3 Enter");
        if (!wait_for("Enter a block name:")) {
            return false;
        }
        keys("main Enter");
        return wait_for("Please press the Enter key to continue..");
    }

    // A screen to compare with its reviewed file: once `keys` are sent
    // (unless ""), the screen that shows `shown`, colours and all.
    struct reviewed_screen {
        const char* keys;
        const char* shown;
        const char* file; // in tests/golden/
    };

    // Compares each screen in turn with its file, or writes the files anew
    // (see support/golden.h).
    void expect_screens_as_reviewed(const std::vector<reviewed_screen>& screens) const
    {
        for (const reviewed_screen& s : screens) {
            if (s.keys[0] != '\0') {
                keys(s.keys);
            }
            ASSERT_TRUE(wait_for(s.shown)) << s.file << "\n" << screen();
            if (golden_update()) {
                // Drawn in full once two looks agree.
                std::string last;
                ASSERT_TRUE(eventually([&] {
                    std::string now = screen(true);
                    bool same = now == last;
                    last = now;
                    return same;
                }));
                expect_golden(s.file, last);
                continue;
            }
            // Compared as a person sees them, whatever escapes this tmux writes for it.
            std::string wanted = as_seen(golden_text(s.file));
            EXPECT_TRUE(eventually([&] { return as_seen(screen(true)) == wanted; }))
                << "tests/golden/" << s.file
                << " differs; where the change is meant, RAILBLOCKS_UPDATE_GOLDEN=1 writes it. Shown:\n"
                << screen(true);
        }
    }

    // The file question, the menu, the Display's question and its picture,
    // each as reviewed, and the way out.
    void walk_the_menu_as_reviewed() const
    {
        expect_screens_as_reviewed({
            {"", "or press Return for default file:", "menu-file.txt"},
            {"Enter", "Enter the # of your choice", "menu.txt"},
            {"3 Enter", "Enter a block name:", "menu-display.txt"},
            {"main Enter", "Please press the Enter key to continue..", "menu-picture.txt"},
        });
        keys("Enter");
        ASSERT_TRUE(wait_for("Enter the # of your choice"));
        keys("4 Enter");
        ASSERT_TRUE(wait_for("('Y' to save, any other key to exit):"));
        keys("n Enter");
        ASSERT_TRUE(wait_for_exit());
    }

    std::filesystem::path folder;
    std::string socket;
    bool started = false;
};

// The picture the diagram draws for `layout`, from the program's own code,
// in the stand-in's screen.
const video_frame* expected_picture()
{
    test_pool pool;
    block* list = load_bytes(&pool, layout);
    converse("main\n\n", [&] { display_block(list); });
    return video_last_picture();
}

// The braille character of terminal cell `row`, `column` of `picture` when
// each dot stands for `patch` x `patch` pixels, worked out here from the dot
// layout rather than by the stand-in.
char32_t braille(const video_frame* picture, int row, int column, int patch = 2)
{
    const unsigned bits[4][2] = {{0x01, 0x08}, {0x02, 0x10}, {0x04, 0x20}, {0x40, 0x80}};
    unsigned mask = 0;
    for (int r = 0; r < 4 * patch; ++r) {
        for (int c = 0; c < 2 * patch; ++c) {
            if (picture->pixels[row * 4 * patch + r][column * 2 * patch + c] != 0) {
                mask |= bits[r / patch][c / patch];
            }
        }
    }
    return mask == 0 ? U' ' : static_cast<char32_t>(0x2800 + mask);
}

} // namespace

// The picture in the cells of an 80 x 25 screen, as `cell` shows each
// cell of `picture`.
template <class Cell> void expect_picture(const std::vector<std::u32string>& cells, Cell cell)
{
    const video_frame* picture = expected_picture();
    EXPECT_EQ(cells[1], ascii("Line diagram of block -> MAIN"));
    EXPECT_EQ(cells[3], ascii("Please press the Enter key to continue.."));
    int lit_cells = 0;
    for (int row = 4; row < 25; ++row) {
        for (int column = 0; column < 80; ++column) {
            char32_t expected = cell(picture, row, column);
            lit_cells += expected != U' ' ? 1 : 0;
            EXPECT_EQ(static_cast<unsigned>(cells[row][column]), static_cast<unsigned>(expected))
                << "cell " << row << "," << column;
        }
    }
    EXPECT_GT(lit_cells, 150);
}

char32_t braille_cell(const video_frame* picture, int row, int column)
{
    return braille(picture, row, column);
}

std::vector<std::u32string> TmuxTest::cells_when_drawn() const
{
    const video_frame* picture = expected_picture();
    std::vector<std::u32string> cells;
    eventually([&] {
        cells = cells_of(screen());
        for (int row = 4; row < 25; ++row) {
            for (int column = 0; column < 80; ++column) {
                if (cells[row][column] != braille_cell(picture, row, column)) {
                    return false;
                }
            }
        }
        return true;
    });
    return cells;
}

TEST_F(TmuxTest, TheDiagramFillsTheTerminalCellByCell)
{
    ASSERT_TRUE(show_diagram());
    std::vector<std::u32string> cells = cells_of(screen());
    EXPECT_EQ(cells[0], ascii(""));
    EXPECT_EQ(cells[2], ascii(""));
    expect_picture(cells, braille_cell);
    // Green lines, and no other colour.
    std::string coloured = screen(true);
    EXPECT_NE(coloured.find("\x1b[32m\xe2"), std::string::npos);
    EXPECT_EQ(coloured.find("\x1b[31m"), std::string::npos);
    EXPECT_EQ(coloured.find("\x1b[33m"), std::string::npos);

    keys("Enter");
    ASSERT_TRUE(wait_for("Railroad Block Menu"));
    EXPECT_FALSE(has_braille(screen())) << screen();
    keys("4 Enter");
    ASSERT_TRUE(wait_for("('Y' to save, any other key to exit):"));
    keys("n Enter");
    ASSERT_EQ(how_it_ended(), "0");
    EXPECT_EQ(screen(true).find("\x1b[32m"), std::string::npos);
    // Once the run has let the file go, `railblocks draw` writes the very same cells.
    std::vector<std::u32string> drawn =
        cells_of(shell_output("cd " + folder.string() + " && " + RAILBLOCKS_BINARY + " draw main"));
    for (int row = 4; row < 25; ++row) {
        EXPECT_EQ(drawn[row], cells[row]) << "row " << row;
    }
}

// The menu program's screens, colours and all, byte for byte as reviewed:
// the file question, the menu, the Display's question and its picture.
TEST_F(TmuxTest, ItsScreensAreAsReviewed)
{
    walk_the_menu_as_reviewed();
}

// The program as the sessions run it, through their launcher (the Windows
// build under Wine, whose console carries out no escape sequence itself):
// the same screens as reviewed, no sequence shown as text, and the picture
// in its place.
class TmuxLauncherTest : public TmuxTest {
  protected:
    std::string command() const override
    {
        return session_launcher() + " " + session_program();
    }
    void SetUp() override
    {
        if (session_launcher().empty()) {
            GTEST_SKIP() << "for the program run through a launcher (make windows runs it under Wine)";
        }
        TmuxTest::SetUp();
    }
};

TEST_F(TmuxLauncherTest, ItsScreensAreThoseReviewed)
{
    walk_the_menu_as_reviewed();
}

// Each way a signal can end the program while the diagram is shown: by
// the Ctrl-C key, or sent to it.  The terminal must be left without the
// picture and without colour, and the data file as it was.
class TmuxSignalTest : public TmuxTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(TmuxSignalTest, EndingTheProgramDuringTheDiagramLeavesTheTerminalSane)
{
    ASSERT_TRUE(show_diagram());
    ASSERT_TRUE(has_braille(screen()));
    std::string how = GetParam();
    if (how == "C-c") {
        keys("C-c");
    } else {
        std::string pid = program_pid();
        ASSERT_FALSE(pid.empty()) << screen();
        ASSERT_EQ(std::system(("kill -" + how + " " + pid).c_str()), 0);
    }
    ASSERT_TRUE(wait_for_exit());
    EXPECT_FALSE(has_braille(screen())) << screen();
    std::string coloured = screen(true);
    EXPECT_EQ(coloured.find("\x1b[32m"), std::string::npos) << coloured;
    EXPECT_EQ(read_whole_file(folder / "RAILDATA.DAT"), layout);
}

INSTANTIATE_TEST_SUITE_P(Signals, TmuxSignalTest, ::testing::Values("C-c", "TERM", "HUP", "QUIT"));

class TmuxLargeTest : public TmuxTest {
  protected:
    int rows() const override
    {
        return 50;
    }
    int columns() const override
    {
        return 160;
    }
};

TEST_F(TmuxLargeTest, ALargeTerminalShowsOneDotAPixel)
{
    ASSERT_TRUE(show_diagram());
    std::vector<std::u32string> cells = cells_of(screen(), 50, 160);
    const video_frame* picture = expected_picture();
    EXPECT_EQ(cells[1], ascii("Line diagram of block -> MAIN", 160));
    EXPECT_EQ(cells[3], ascii("Please press the Enter key to continue..", 160));
    int lit_cells = 0;
    for (int row = 4; row < 50; ++row) {
        for (int column = 0; column < 160; ++column) {
            char32_t expected = braille(picture, row, column, 1);
            lit_cells += expected != U' ' ? 1 : 0;
            EXPECT_EQ(static_cast<unsigned>(cells[row][column]), static_cast<unsigned>(expected))
                << "cell " << row << "," << column;
        }
    }
    EXPECT_GT(lit_cells, 300);
    keys("Enter");
    ASSERT_TRUE(wait_for("Railroad Block Menu"));
    EXPECT_FALSE(has_braille(screen()));
}

// The program started from a shell in the pane, so that it can be stopped
// and continued as a user would.
class TmuxShellTest : public TmuxTest {
  protected:
    std::string command() const override
    {
        return "env PS1=$ bash --norc --noprofile";
    }
    bool marks_its_end() const override
    {
        return false;
    }

    bool start_from_shell() const
    {
        if (!wait_for("$")) {
            return false;
        }
        keys(std::string("'") + RAILBLOCKS_BINARY + "' Enter");
        return true;
    }

    // From the diagram back to the menu, and out without saving; true once
    // the shell is back.
    bool leave_to_shell() const
    {
        keys("Enter");
        if (!wait_for("Railroad Block Menu")) {
            return false;
        }
        keys("4 Enter");
        if (!wait_for("('Y' to save, any other key to exit):")) {
            return false;
        }
        keys("n Enter");
        return wait_for("$");
    }
};

// Where the terminal goes: the keys typed once the block is installed, and what they bring up.
struct nohup_case {
    const char* name;
    const char* keys;
    const char* shown;
};

class TmuxNohupTest : public TmuxShellTest, public ::testing::WithParamInterface<nohup_case> {};

TEST_P(TmuxNohupTest, ATerminalGoneUnderNohupKeepsTheMenusUnsavedWork)
{
    ASSERT_TRUE(wait_for("$"));
    keys("\"trap '' HUP\" Enter");
    ASSERT_TRUE(start_from_shell());
    ASSERT_TRUE(wait_for("Enter the name of a data file")) << screen();
    keys("Enter 1 Enter a Enter 1 5 0 Enter f Enter c Enter 3 0 Enter");
    for (int side = 0; side < 9; ++side) {
        keys("n Enter");
    }
    // The menu again, the dialogue's questions cleared away: the block is installed.
    ASSERT_TRUE(eventually([&] {
        std::string now = screen();
        return now.find("Railroad Block Menu") != std::string::npos && now.find("(Y/N)") == std::string::npos;
    })) << screen();
    if (GetParam().keys[0] != '\0') {
        keys(GetParam().keys);
        ASSERT_TRUE(wait_for(GetParam().shown)) << screen();
    }
    std::string pid = program_pid();
    ASSERT_FALSE(pid.empty());
    after_the_terminal after = close_the_terminal_of(pid);
    EXPECT_TRUE(after.kept);
    EXPECT_TRUE(after.ended);
    EXPECT_EQ(read_whole_file(folder / "RAILDATA.DAT"), layout);
}

INSTANTIATE_TEST_SUITE_P(Where, TmuxNohupTest,
                         ::testing::Values(nohup_case{"AtTheMenu", "", ""},
                                           nohup_case{"AtTheSaveQuestion", "4 Enter",
                                                      "Do you want to save the file ?"}),
                         [](const ::testing::TestParamInfo<nohup_case>& where) { return where.param.name; });

TEST_F(TmuxShellTest, CtrlZRestoresTheTerminalAndFgRedrawsThePicture)
{
    ASSERT_TRUE(start_from_shell());
    ASSERT_TRUE(show_diagram());
    keys("C-z");
    ASSERT_TRUE(wait_for("Stopped"));
    std::string stopped = screen(true);
    EXPECT_FALSE(has_braille(stopped)) << stopped;
    EXPECT_EQ(stopped.find("\x1b[32m"), std::string::npos) << stopped;
    keys("fg Enter");
    ASSERT_TRUE(wait_for("Line diagram of block -> MAIN"));
    expect_picture(cells_when_drawn(), braille_cell);
    // And again: the second Ctrl-Z is caught as the first was.
    tmux("clear-history -t rb");
    keys("C-z");
    ASSERT_TRUE(eventually([&] {
        std::string text = screen(true);
        return text.find("Stopped") != std::string::npos && !has_braille(text);
    })) << screen();
    keys("fg Enter");
    ASSERT_TRUE(wait_for("Line diagram of block -> MAIN"));
    ASSERT_TRUE(leave_to_shell());
    EXPECT_EQ(read_whole_file(folder / "RAILDATA.DAT"), layout);
}

TEST_F(TmuxShellTest, TheFileQuestionStandsOnAClearedScreen)
{
    ASSERT_TRUE(start_from_shell());
    ASSERT_TRUE(wait_for("Enter the name of a data file")) << screen();
    EXPECT_EQ(screen().find(RAILBLOCKS_BINARY), std::string::npos) << screen(); // the shell's line is gone
    keys("Enter");
    ASSERT_TRUE(wait_for("Railroad Block Menu")) << screen();
    keys("4 Enter");
    ASSERT_TRUE(wait_for("('Y' to save, any other key to exit):")) << screen();
    keys("n Enter");
    EXPECT_TRUE(wait_for("$")) << screen();
}

TEST_F(TmuxTest, AResizedWindowGetsThePictureRedrawnForItsSize)
{
    ASSERT_TRUE(show_diagram());
    tmux("resize-window -t rb -x 160 -y 50");
    std::vector<std::u32string> cells;
    const video_frame* picture = expected_picture();
    // On the large window, one dot a pixel; the whole picture, not its first cells, ends the wait.
    auto drawn = [&] {
        for (int row = 4; row < 50; ++row) {
            for (int column = 0; column < 160; ++column) {
                if (cells[row][column] != braille(picture, row, column, 1)) {
                    return false;
                }
            }
        }
        return cells[1] == ascii("Line diagram of block -> MAIN", 160);
    };
    eventually([&] {
        cells = cells_of(screen(), 50, 160);
        return drawn();
    });
    EXPECT_EQ(cells[1], ascii("Line diagram of block -> MAIN", 160));
    for (int row = 4; row < 50; ++row) {
        for (int column = 0; column < 160; ++column) {
            EXPECT_EQ(static_cast<unsigned>(cells[row][column]),
                      static_cast<unsigned>(braille(picture, row, column, 1)))
                << "cell " << row << "," << column;
        }
    }
    tmux("resize-window -t rb -x 80 -y 25");
    expect_picture(cells_when_drawn(), braille_cell);
}

// A terminal in the C locale's 8-bit character set.
class TmuxCLocaleTest : public TmuxShellTest {
  protected:
    const char* locale() const override
    {
        return "C";
    }
};

// The ASCII character of a cell, worked out here from which quarters hold dots.
char32_t ascii_cell(const video_frame* picture, int row, int column)
{
    unsigned quarters = 0;
    for (int r = 0; r < 8; ++r) {
        for (int c = 0; c < 4; ++c) {
            if (picture->pixels[row * 8 + r][column * 4 + c] != 0) {
                quarters |= 1U << ((r / 4) * 2 + c / 2);
            }
        }
    }
    const char32_t glyphs[16] = {U' ', U'`',  U'\'', U'"', U',', U'|', U'/', U'+',
                                 U'.', U'\\', U'|',  U'+', U'_', U'+', U'+', U'#'};
    return glyphs[quarters];
}

TEST_F(TmuxCLocaleTest, ACLocaleTerminalGetsOnlyASCIIAndKeepsItsTabStops)
{
    ASSERT_TRUE(start_from_shell());
    ASSERT_TRUE(show_diagram());
    std::string raw = screen();
    for (char c : raw) {
        ASSERT_LT(static_cast<unsigned char>(c), 128U) << raw;
    }
    expect_picture(cells_of(raw), ascii_cell);
    ASSERT_TRUE(leave_to_shell());
    keys("clear Enter");
    keys("\"printf '\\\\tT\\\\n'\" Enter");
    ASSERT_TRUE(wait_for("        T"));
    std::vector<std::u32string> cells = cells_of(screen());
    bool found = false;
    for (const std::u32string& row : cells) {
        found = found || row.rfind(U"        T", 0) == 0;
    }
    EXPECT_TRUE(found) << screen();
}

// ---- the full-screen editor -------------------------------------------------------

namespace {

const std::string zeros20 = " 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\r\n";

// The rows of a captured screen.
std::vector<std::string> lines_of_screen(const std::string& text)
{
    std::vector<std::string> rows;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        end = end == std::string::npos ? text.size() : end;
        rows.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return rows;
}

// The lines of `text`, CR LF ended.
std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find("\r\n", at);
        lines.push_back(text.substr(at, end - at + 2));
        at = end + 2;
    }
    return lines;
}

} // namespace

// The editor on the full layout (MAIN and its four parts), 80 x 25.
class TmuxEditorTest : public TmuxTest {
  protected:
    std::string command() const override
    {
        return std::string(RAILBLOCKS_BINARY) + " edit";
    }

    std::string data_file() const
    {
        return read_whole_file(folder / "RAILDATA.DAT");
    }

    std::string drawn_screen() const;

    // Ends the editor the fixture started and starts it again on a data file of `bytes`.
    bool restart_on(const std::string& bytes) const
    {
        if (!wait_for("5 records")) {
            return false;
        }
        keys("q");
        if (!wait_for_exit()) {
            return false;
        }
        std::ofstream(folder / "RAILDATA.DAT", std::ios::binary) << bytes;
        respawn(command());
        return true;
    }

    // Waits for the file to hold `bytes`, as a save writes it.
    bool wait_for_file(const std::string& bytes) const
    {
        return eventually([&] { return data_file() == bytes; });
    }
};

TEST_F(TmuxEditorTest, APartsSpeedIsEditedAWrongValueRefusedUndoneRedoneAndSaved)
{
    ASSERT_TRUE(wait_for("5 records")) << screen();
    ASSERT_TRUE(has_braille(screen())) << "the diagram of MAIN shows";
    keys("j Enter");
    ASSERT_TRUE(wait_for("The left structure part of MAIN")) << screen();
    keys("Down Down Down 7 0 Enter");
    ASSERT_TRUE(wait_for("through_speed: '70' is outside 5 to 60")) << screen();
    keys("BSpace BSpace 4 5 Enter");
    ASSERT_TRUE(wait_for_row("MAIN \u00b7left", "ABS 45 mph")) << screen();
    EXPECT_NE(screen().find("[modified]"), std::string::npos);
    keys("u");
    ASSERT_TRUE(wait_for_row("MAIN \u00b7left", "ABS 25 mph")) << screen();
    // Back to the records as loaded: nothing is unsaved, and the status tells the cursor's row.
    EXPECT_EQ(screen().find("[modified]"), std::string::npos) << screen();
    EXPECT_NE(screen().find("5 records  row 2/5"), std::string::npos) << screen();
    keys("C-r");
    ASSERT_TRUE(wait_for_row("MAIN \u00b7left", "ABS 45 mph")) << screen();
    keys("s");
    std::vector<std::string> lines = lines_of(layout);
    lines[1] = "MAIN   500.00 METER 0 45 3 0 1 0 0 1 1 20 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\r\n";
    std::string expected;
    for (const std::string& line : lines) {
        expected += line;
    }
    ASSERT_TRUE(wait_for_file(expected)) << data_file();
    ASSERT_TRUE(wait_for("saved RAILDATA.DAT")) << screen();
    EXPECT_EQ(row_starting("saved RAILDATA.DAT"),
              "saved RAILDATA.DAT"); // the message line starts at its edge
    keys("q");
    EXPECT_TRUE(wait_for_exit());
}

TEST_F(TmuxEditorTest, APartIsRemovedAndAddedABlockAddedAndFound)
{
    ASSERT_TRUE(wait_for("5 records")) << screen();
    // MAIN has a part on every side: no form is opened to be refused after it is filled in.
    keys("p");
    ASSERT_TRUE(wait_for("MAIN has a structure part on every side")) << screen();
    keys("j j j x");
    ASSERT_TRUE(wait_for("Remove the top structure part of MAIN? (y/n)")) << screen();
    keys("y");
    ASSERT_TRUE(wait_for("4 records")) << screen();
    keys("g p");
    // Only the free side is offered.
    ASSERT_TRUE(wait_for("Structure part of MAIN on which side: (t)op?")) << screen();
    keys("l t");
    ASSERT_TRUE(wait_for("New top structure part of MAIN")) << screen();
    keys("3 0 0 Tab F E E T Tab C T C Tab 3 0 Enter");
    ASSERT_TRUE(wait_for("5 records")) << screen();
    // A name in use is refused as soon as it is given, before any form.
    keys("a");
    ASSERT_TRUE(wait_for("Name of the new block:")) << screen();
    keys("m a i n Enter");
    ASSERT_TRUE(wait_for("name: 'MAIN' is in use")) << screen();
    EXPECT_EQ(screen().find("New block"), std::string::npos) << screen();
    keys("a");
    ASSERT_TRUE(wait_for("Name of the new block:")) << screen();
    // A Backspace on nothing typed yet is no character of the name.
    keys("BSpace y a r d Enter 1 5 0 Tab F E E T Tab A B S Tab 1 5 Tab 3 Enter");
    ASSERT_TRUE(wait_for("6 records")) << screen();
    keys("g / y a r Enter");
    ASSERT_TRUE(wait_for("row 6/6")) << screen();
    // Enter alone finds the same name again; the only one, so the search goes round.
    keys("/ Enter");
    ASSERT_TRUE(wait_for("the search went round to the top")) << screen();
    keys("Enter");
    ASSERT_TRUE(wait_for("Block YARD")) << screen();
    keys("Escape s");
    std::vector<std::string> lines = lines_of(layout);
    lines[3] = "MAIN   300.00 FEET 1 30 0 0 0 0 1" + zeros20;
    std::string expected;
    for (const std::string& line : lines) {
        expected += line;
    }
    expected += "YARD   150.00 FEET 0 15 3 0 0 0 0" + zeros20;
    ASSERT_TRUE(wait_for_file(expected)) << data_file();
}

TEST_F(TmuxEditorTest, APartOfTheFirstSideAndOneOfTheLastAreAddedWhereTheyBelong)
{
    ASSERT_TRUE(wait_for("5 records")) << screen();
    const char* track = "3 0 0 Tab F E E T Tab C T C Tab 3 0 Enter";
    keys("j x");
    ASSERT_TRUE(wait_for("Remove the left structure part of MAIN? (y/n)")) << screen();
    keys("y");
    ASSERT_TRUE(wait_for("4 records")) << screen();
    keys("g p");
    ASSERT_TRUE(wait_for("Structure part of MAIN on which side: (l)eft?")) << screen();
    keys("t l"); // a side that has its part is no answer
    ASSERT_TRUE(wait_for("New left structure part of MAIN")) << screen();
    keys(track);
    ASSERT_TRUE(wait_for("5 records")) << screen();
    keys("G x");
    ASSERT_TRUE(wait_for("Remove the bottom structure part of MAIN? (y/n)")) << screen();
    keys("y");
    ASSERT_TRUE(wait_for("4 records")) << screen();
    keys("g p");
    ASSERT_TRUE(wait_for("Structure part of MAIN on which side: (b)ottom?")) << screen();
    keys("b");
    ASSERT_TRUE(wait_for("New bottom structure part of MAIN")) << screen();
    keys(track);
    ASSERT_TRUE(wait_for("5 records")) << screen();
    keys("s");
    std::vector<std::string> lines = lines_of(layout);
    lines[1] = "MAIN   300.00 FEET 1 30 0 0 1 0 0" + zeros20;
    lines[4] = "MAIN   300.00 FEET 1 30 0 0 0 1 0" + zeros20;
    std::string expected;
    for (const std::string& line : lines) {
        expected += line;
    }
    ASSERT_TRUE(wait_for_file(expected)) << data_file();
}

TEST_F(TmuxEditorTest, TheKeysOfLessAndVimMoveAndFindBothWays)
{
    ASSERT_TRUE(wait_for("5 records")) << screen();
    const std::string block = " 150.00 FEET 1 30 0" + zeros20.substr(0, zeros20.size() - 2) + " 0 0 0 0\r\n";
    ASSERT_TRUE(restart_on("ALPHA " + block + "BETA  " + block + "ALBERT" + block));
    ASSERT_TRUE(wait_for("3 records")) << screen();
    keys("/ a l Enter");
    ASSERT_TRUE(wait_for("row 3/3")) << screen();
    // n goes on past the end to the top, N back past the top to the bottom, each said.
    keys("n");
    ASSERT_TRUE(wait_for("row 1/3")) << screen();
    EXPECT_TRUE(wait_for("the search went round to the top")) << screen();
    keys("N");
    ASSERT_TRUE(wait_for("row 3/3")) << screen();
    EXPECT_TRUE(wait_for("the search went round to the bottom")) << screen();
    keys("N");
    ASSERT_TRUE(wait_for("row 1/3")) << screen();
    EXPECT_EQ(screen().find("went round"), std::string::npos) << screen();
    // A name no record holds is said so, the cursor left where it was.
    keys("/ z z z Enter");
    ASSERT_TRUE(wait_for("no name holds 'zzz'")) << screen();
    EXPECT_TRUE(wait_for("row 1/3")) << screen();
    // Half a page down and up, as far as there are records.
    keys("C-d");
    ASSERT_TRUE(wait_for("row 3/3")) << screen();
    keys("C-u");
    ASSERT_TRUE(wait_for("row 1/3")) << screen();
    // The key page is the key table's, every line whole at 80 columns, none wrapped into the next row.
    keys("?");
    ASSERT_TRUE(wait_for("railblocks edit: the keys")) << screen();
    std::string page = screen();
    for (std::string line : key_page_lines()) {
        line.erase(line.find_last_not_of(' ') + 1);
        EXPECT_LE(line.size(), 80U) << line;
        EXPECT_NE(("\n" + page).find("\n" + line + "\n"), std::string::npos) << line << "\n" << page;
    }
    for (const char* key :
         {"PgDn, Space, Ctrl-F", "PgUp, Ctrl-B", "Ctrl-U", "Ctrl-D", "n, N", "Ctrl-Z", "Ctrl-W"}) {
        EXPECT_NE(page.find(key), std::string::npos) << key << "\n" << page;
    }
    keys("Escape q");
    EXPECT_TRUE(wait_for_exit());
}

// A mouse report as a terminal sends it (X10), in hex for send-keys -H: the
// button's code, then the column and the row from 0.
static std::string mouse_report(int button, int column, int row)
{
    char hex[32];
    std::snprintf(hex, sizeof hex, " 1b 5b 4d %02x %02x %02x", 32 + button, 33 + column, 33 + row);
    return hex;
}

TEST_F(TmuxEditorTest, TheWheelScrollsAClickSelectsAndADoubleClickOpensTheForm)
{
    ASSERT_TRUE(wait_for("5 records")) << screen();
    const int wheel_down = 65;
    const int wheel_up = 64;
    const int press = 0;
    const int release = 3;
    keys("-H" + mouse_report(wheel_down, 10, 5));
    ASSERT_TRUE(wait_for("row 4/5")) << screen();
    keys("-H" + mouse_report(wheel_up, 10, 5));
    ASSERT_TRUE(wait_for("row 1/5")) << screen();
    // The table's rows start under the status line and the header: the screen's row 3 is the second record.
    keys("-H" + mouse_report(press, 10, 3) + mouse_report(release, 10, 3));
    ASSERT_TRUE(wait_for("row 2/5")) << screen();
    EXPECT_EQ(screen().find("structure part of"), std::string::npos) << "one click opens nothing";
    // A click on the status line, the header or the hint line leaves the cursor where it is: the key after
    // them moves on from the second record.
    for (int row : {0, 1, 23}) {
        keys("-H" + mouse_report(press, 10, row) + mouse_report(release, 10, row));
    }
    keys("j");
    ASSERT_TRUE(wait_for("row 3/5")) << screen();
    keys("k");
    ASSERT_TRUE(wait_for("row 2/5")) << screen();
    // Both clicks in one write, so that no pause of the machine parts them.
    std::string click = mouse_report(press, 10, 4) + mouse_report(release, 10, 4);
    keys("-H" + click + click);
    ASSERT_TRUE(wait_for("The right structure part of MAIN")) << screen();
    keys("Escape q");
    EXPECT_TRUE(wait_for_exit());
}

TEST_F(TmuxEditorTest, ReadersReadBesideTheEditorAndWritersAreRefused)
{
    ASSERT_TRUE(wait_for("5 records")) << screen();
    std::string here = "cd " + shell_quoted(folder.string()) + " && " + shell_quoted(RAILBLOCKS_BINARY);
    EXPECT_NE(shell_output(here + " list 2>&1").find("MAIN           1234.50  FEET   CTC 40 mph"),
              std::string::npos);
    EXPECT_EQ(
        shell_output(here + " set main through_speed=45 2>&1; echo status $?"),
        "railblocks: RAILDATA.DAT cannot be opened: it is in use by another run of railblocks\nstatus 2\n");
    // What a reader reads is the file as the editor last saved it.
    keys("Enter Tab Tab Tab");
    ASSERT_TRUE(wait_for("Block MAIN")) << screen();
    keys("BSpace BSpace 4 5 Enter");
    ASSERT_TRUE(wait_for("[modified]")) << screen();
    EXPECT_NE(shell_output(here + " list 2>&1").find("CTC 40 mph"), std::string::npos);
    keys("s");
    ASSERT_TRUE(wait_for("saved RAILDATA.DAT")) << screen();
    EXPECT_NE(shell_output(here + " list 2>&1").find("MAIN           1234.50  FEET   CTC 45 mph"),
              std::string::npos)
        << shell_output(here + " list 2>&1");
    keys("q");
    EXPECT_TRUE(wait_for_exit());
}

TEST_F(TmuxEditorTest, ATerminalGoneWithoutASignalEndsTheEditorAsAHangUpDoes)
{
    ASSERT_TRUE(wait_for("5 records")) << screen();
    keys("q");
    ASSERT_TRUE(wait_for_exit());
    // Started ignoring SIGHUP, as nohup starts a program: the closed terminal sends nothing it heeds.
    respawn("sh -c \"trap '' HUP; exec " + command() + "\"");
    ASSERT_TRUE(wait_for("5 records")) << screen();
    keys("G x y");
    ASSERT_TRUE(wait_for("4 records")) << screen();
    std::string pid = program_pid();
    ASSERT_FALSE(pid.empty());
    // The read that fails ends the run, its work kept, instead of a loop that never ends.
    after_the_terminal after = close_the_terminal_of(pid);
    EXPECT_TRUE(after.kept);
    EXPECT_TRUE(after.ended);
    EXPECT_EQ(data_file(), layout);
}

TEST_F(TmuxEditorTest, QuittingWithUnsavedChangesAsksWhatToDo)
{
    ASSERT_TRUE(wait_for("5 records")) << screen();
    keys("G x y");
    ASSERT_TRUE(wait_for("4 records")) << screen();
    keys("q");
    ASSERT_TRUE(wait_for("There are unsaved changes: (s)ave, (d)iscard, (c)ancel?")) << screen();
    keys("c");
    ASSERT_TRUE(wait_for("[modified]")) << screen();
    // Ctrl-C is a key here, as in less: it asks the same, and ends nothing by itself.
    keys("C-c");
    ASSERT_TRUE(wait_for("(s)ave, (d)iscard")) << screen();
    keys("d");
    ASSERT_TRUE(wait_for_exit());
    EXPECT_EQ(data_file(), layout);
    respawn(command());
    ASSERT_TRUE(wait_for("5 records")) << screen();
    keys("G x y q s");
    ASSERT_TRUE(wait_for_exit());
    // MAIN without its bottom part, and its flag for that side cleared.
    std::vector<std::string> lines = lines_of(layout);
    lines[0] = "MAIN  1234.50 FEET 1 40 0 1 1 1 0 1 1 40 0 1 1 40 0 1 1 40 0 1 1 40 0 1 1 40 0\r\n";
    lines.pop_back();
    std::string expected;
    for (const std::string& line : lines) {
        expected += line;
    }
    EXPECT_EQ(data_file(), expected);
}

TEST_F(TmuxEditorTest, AResizeRedrawsAndASmallWindowSaysWhatItNeeds)
{
    ASSERT_TRUE(wait_for("5 records")) << screen();
    tmux("resize-window -t rb -x 60 -y 20");
    ASSERT_TRUE(wait_for("a window of at least 80 x 24;\nthis one is 60 x 20.")) << screen();
    tmux("resize-window -t rb -x 130 -y 30");
    ASSERT_TRUE(wait_for("5 records")) << screen();
    EXPECT_TRUE(has_braille(screen()));
}

// A fault of the editor itself, planted by the tests right after an edit
// (a signal of a fault, or an exception that escapes the key loop): the
// unsaved work is kept for the next start, the terminal is given back (the
// second screen left, the cursor shown), and the run ends as a failure.
class TmuxEditorFaultTest : public TmuxEditorTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(TmuxEditorFaultTest, NoFaultOfTheEditorLosesTheUnsavedWork)
{
    ASSERT_TRUE(wait_for("5 records")) << screen();
    keys("q");
    ASSERT_TRUE(wait_for_exit());
    respawn("env RAILBLOCKS_PLANT_FAULT=" + std::string(GetParam()) + " " + command());
    ASSERT_TRUE(wait_for("5 records")) << screen();
    keys("G x y");
    std::string ended = how_it_ended();
    EXPECT_NE(ended, "") << screen();
    EXPECT_NE(ended, "0") << screen();
    // Said where it was kept, though a sanitizer's report may follow and scroll it away.
    EXPECT_TRUE(eventually([&] {
        return tmux("capture-pane -p -J -S - -t rb").find("the unsaved changes are kept in") !=
               std::string::npos;
    })) << tmux("capture-pane -p -J -S - -t rb");
    EXPECT_EQ(tmux("display-message -p -t rb '#{alternate_on}'"), "0\n") << screen();
    EXPECT_EQ(data_file(), layout);
    std::map<std::string, std::string> kept = files_in(session_state_folder(folder.string()));
    ASSERT_EQ(kept.size(), 1U) << screen();
    EXPECT_EQ(kept.begin()->first.substr(kept.begin()->first.size() - 8), ".recover");
    std::vector<std::string> lines = lines_of(layout);
    lines[0] = "MAIN  1234.50 FEET 1 40 0 1 1 1 0 1 1 40 0 1 1 40 0 1 1 40 0 1 1 40 0 1 1 40 0\r\n";
    EXPECT_EQ(kept.begin()->second, lines[0] + lines[1] + lines[2] + lines[3]);
    // The next start offers it.
    respawn(command());
    EXPECT_TRUE(wait_for("An earlier run left blocks it did not save")) << screen();
}

INSTANTIATE_TEST_SUITE_P(Faults, TmuxEditorFaultTest,
                         ::testing::Values("SIGSEGV", "SIGBUS", "SIGFPE", "SIGABRT", "exception"));

// A signal that comes while a save holds signals (the save slowed down by
// strace at each sync) ends the editor as soon as the save is done, not
// at the next key.
TEST_F(TmuxEditorTest, ASignalDuringASaveEndsTheEditorOnceTheSaveIsDone)
{
    if (shell_output("command -v strace").empty()) {
        GTEST_SKIP() << "strace is not installed (apt-get install strace)";
    }
    ASSERT_TRUE(wait_for("5 records")) << screen();
    keys("q");
    ASSERT_TRUE(wait_for_exit());
    respawn("strace -o trace.log -e trace=fsync -e inject=fsync:delay_enter=1000000 " + command());
    ASSERT_TRUE(wait_for("5 records")) << screen();
    keys("G x y");
    ASSERT_TRUE(wait_for("4 records  [modified]")) << screen();
    keys("s");
    // The save has begun its first sync: signals are held until it is done.
    ASSERT_TRUE(eventually(
        [&] { return read_whole_file(folder / "trace.log").find("fsync(") != std::string::npos; }));
    std::string pid = program_pid();
    ASSERT_FALSE(pid.empty());
    ASSERT_EQ(std::system(("kill -TERM " + pid).c_str()), 0);
    EXPECT_EQ(how_it_ended(), std::to_string(128 + SIGTERM)) << screen();
    // Saved whole, so nothing is left unsaved to keep.
    EXPECT_EQ(lines_of(data_file()).size(), 4U);
    EXPECT_TRUE(files_in(session_state_folder(folder.string())).empty());
}

// Every other signal sent from outside whose default is to end a program
// ends the editor as it ends a program, once the unsaved work is kept.
class TmuxEditorEndingTest : public TmuxEditorTest, public ::testing::WithParamInterface<int> {};

TEST_P(TmuxEditorEndingTest, TheUnsavedWorkIsKeptBeforeTheSignalEndsTheEditor)
{
    ASSERT_TRUE(wait_for("5 records")) << screen();
    keys("q");
    ASSERT_TRUE(wait_for_exit());
    respawn(command());
    ASSERT_TRUE(wait_for("5 records")) << screen();
    keys("G x y");
    ASSERT_TRUE(wait_for("4 records")) << screen();
    std::string pid = program_pid();
    ASSERT_FALSE(pid.empty());
    ASSERT_EQ(std::system(("kill -" + std::string(sigabbrev_np(GetParam())) + " " + pid).c_str()), 0);
    EXPECT_EQ(how_it_ended(), std::to_string(128 + GetParam())) << screen();
    EXPECT_EQ(data_file(), layout);
    std::map<std::string, std::string> kept = files_in(session_state_folder(folder.string()));
    ASSERT_EQ(kept.size(), 1U);
    // The last record, MAIN's bottom part, gone with MAIN's flag for it.
    std::vector<std::string> lines = lines_of(layout);
    lines[0] = "MAIN  1234.50 FEET 1 40 0 1 1 1 0 1 1 40 0 1 1 40 0 1 1 40 0 1 1 40 0 1 1 40 0\r\n";
    lines.pop_back();
    EXPECT_EQ(kept.begin()->second, lines[0] + lines[1] + lines[2] + lines[3]);
}

INSTANTIATE_TEST_SUITE_P(Signals, TmuxEditorEndingTest,
                         ::testing::Values(SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU, SIGVTALRM, SIGPROF,
                                           SIGPWR),
                         [](const ::testing::TestParamInfo<int>& param) {
                             return std::string(sigabbrev_np(param.param));
                         });

TEST_F(TmuxEditorTest, AClosedTerminalLeavesTheChangesForTheNextStart)
{
    ASSERT_TRUE(wait_for("5 records")) << screen();
    keys("q");
    ASSERT_TRUE(wait_for_exit());
    respawn(command());
    ASSERT_TRUE(wait_for("5 records")) << screen();
    keys("G x y");
    ASSERT_TRUE(wait_for("4 records")) << screen();
    std::string pid = program_pid();
    ASSERT_FALSE(pid.empty());
    ASSERT_EQ(std::system(("kill -HUP " + pid).c_str()), 0);
    // Ended as the hang-up ends a program, once its work is kept.
    ASSERT_EQ(how_it_ended(), std::to_string(128 + SIGHUP)) << screen();
    EXPECT_EQ(data_file(), layout);
    // In the user's own state folder, not beside the data file.
    EXPECT_FALSE(std::filesystem::exists(folder / "RAILDATA.DAT.recover"));
    std::map<std::string, std::string> kept = files_in(session_state_folder(folder.string()));
    ASSERT_EQ(kept.size(), 1U);
    EXPECT_EQ(kept.begin()->first.rfind("RAILDATA.DAT-", 0), 0U) << kept.begin()->first;
    std::string recovered = kept.begin()->second;
    std::vector<std::string> lines = lines_of(layout);
    lines[0] = "MAIN  1234.50 FEET 1 40 0 1 1 1 0 1 1 40 0 1 1 40 0 1 1 40 0 1 1 40 0 1 1 40 0\r\n";
    lines.pop_back();
    std::string expected;
    for (const std::string& line : lines) {
        expected += line;
    }
    EXPECT_EQ(recovered, expected);
    // Esc leaves them for later.
    respawn(command());
    ASSERT_TRUE(wait_for("An earlier run left blocks it did not save: take them (y) or delete them (n)?"))
        << screen();
    keys("Escape");
    ASSERT_TRUE(wait_for("5 records")) << screen();
    keys("q");
    ASSERT_TRUE(wait_for_exit());
    EXPECT_EQ(files_in(session_state_folder(folder.string())).size(), 1U);
    respawn(command());
    ASSERT_TRUE(wait_for("An earlier run left blocks it did not save: take them (y) or delete them (n)?"))
        << screen();
    keys("y");
    ASSERT_TRUE(wait_for("4 records  [modified]")) << screen();
    // Kept until the blocks are saved.
    EXPECT_EQ(files_in(session_state_folder(folder.string())).size(), 1U);
    keys("s q");
    ASSERT_TRUE(wait_for_exit());
    EXPECT_EQ(data_file(), recovered);
    EXPECT_EQ(read_whole_file(folder / "RAILDATA.DAT.bak"), layout);
    EXPECT_TRUE(files_in(session_state_folder(folder.string())).empty());
}

TEST_F(TmuxEditorTest, ASignalWhileAQuestionIsAskedEndsTheRunWithTheWorkKept)
{
    struct question_case {
        const char* keys;     // what asks it, after an edit
        const char* question; // its start
    };
    const question_case cases[] = {
        {"g p", "Structure part of MAIN on which side:"},
        {"g x", "Remove block MAIN with its structure parts? (y/n)"},
    };
    ASSERT_TRUE(wait_for("5 records")) << screen();
    keys("q");
    ASSERT_TRUE(wait_for_exit());
    for (const question_case& c : cases) {
        SCOPED_TRACE(c.question);
        std::filesystem::remove_all(session_state_folder(folder.string()));
        respawn(command());
        ASSERT_TRUE(wait_for("5 records")) << screen();
        keys("G x y");
        ASSERT_TRUE(wait_for("4 records  [modified]")) << screen();
        keys(c.keys);
        ASSERT_TRUE(wait_for(c.question)) << screen();
        std::string pid = program_pid();
        ASSERT_FALSE(pid.empty()) << screen();
        ASSERT_EQ(std::system(("kill -TERM " + pid).c_str()), 0);
        ASSERT_TRUE(wait_for_exit()) << screen();
        EXPECT_EQ(files_in(session_state_folder(folder.string())).size(), 1U);
        EXPECT_EQ(data_file(), layout);
    }
}

TEST_F(TmuxEditorTest, TheCursorTheStatusAndTheFormStandOut)
{
    ASSERT_TRUE(wait_for("5 records")) << screen();
    std::vector<std::string> rows = lines_of_screen(screen(true));
    ASSERT_GE(rows.size(), 3U);
    EXPECT_EQ(rows[0].rfind("\x1b[37m\x1b[44m RAILDATA.DAT", 0), 0U) << rows[0]; // white on blue
    // The status bar spans the window: its colours run to the last column.
    std::string bar = lines_of_screen(tmux("capture-pane -p -e -N -t rb"))[0];
    EXPECT_EQ(bar.find('\x1b', 1), bar.find("\x1b[44m")) << bar;
    EXPECT_EQ(bar.size(), std::string("\x1b[37m\x1b[44m").size() + 80U) << bar;
    EXPECT_NE(rows[2].find("\x1b[30m\x1b[46mMAIN"), std::string::npos) << rows[2]; // black on cyan
    // The table's columns as list lays them out, the name's column wide enough for a part's block.
    EXPECT_EQ(row_starting("MAIN"),
              "MAIN                   1234.50  FEET    CTC 40 mph                    left right");
    EXPECT_EQ(row_starting("MAIN \u00b7left"),
              "MAIN \u00b7left              500.00  METER   ABS 25 mph, both directions   right");
    // At 80 columns the keys that matter most are there, none cut.
    EXPECT_EQ(lines_of_screen(screen()).back(),
              "q quit  s save  ? keys  Enter edit  / find  n next  u undo  ^R redo  a add");
    // Only the key help and a part's block are dim, in the next frame too.
    keys("j");
    ASSERT_TRUE(wait_for("row 2/5")) << screen();
    std::vector<std::string> next = lines_of_screen(screen(true));
    ASSERT_GE(next.size(), 4U);
    // The cursor's row keeps its colours under a part's dimmed block name.
    EXPECT_EQ(next[3].rfind("\x1b[2m\x1b[30m\x1b[46mMAIN", 0), 0U) << next[3];
    const std::regex allowed("\x1b\\[(0;)?2m(\x1b\\[[0-9;]*m)*MAIN(\x1b\\[0m|$)");
    for (std::size_t k = 0; k + 1 < next.size(); ++k) {
        std::string rest = std::regex_replace(next[k], allowed, "");
        EXPECT_EQ(rest.find("2m"), std::string::npos) << "row " << k << ": " << next[k];
        bool part = k >= 3 && k <= 6;
        EXPECT_EQ(rest != next[k], part) << "row " << k << ": " << next[k];
    }
    keys("k");
    ASSERT_TRUE(wait_for("row 1/5")) << screen();
    keys("Enter");
    ASSERT_TRUE(wait_for("Block MAIN")) << screen();
    std::string form = screen(true);
    EXPECT_NE(form.find("\x1b[1m\x1b[39m\x1b[49mBlock MAIN"), std::string::npos) << form; // bold
    std::vector<std::string> form_rows = lines_of_screen(form);
    ASSERT_GE(form_rows.size(), 4U);
    EXPECT_EQ(form_rows[3].find("\x1b[1m"), std::string::npos) << form_rows[3]; // the title alone
    // The values stand in their own column.
    // The values stand in their own column; a coded field's words beside it once it is the current one.
    EXPECT_EQ(row_starting("  unit"), "  unit                        FEET");
    keys("Tab");
    ASSERT_TRUE(wait_for_row("  unit", "Space: FEET / METER")) << screen();
    // Words that do not fit in 80 columns end with "...", never a word cut short.
    keys("Tab Tab Tab");
    ASSERT_TRUE(wait_for_row("  through_direction", "Space: left to right / ...")) << screen();
    keys("Escape q");
    EXPECT_TRUE(wait_for_exit());
}

TEST_F(TmuxEditorTest, AMissingFileOpensAsAnEmptyLayout)
{
    ASSERT_TRUE(wait_for("5 records")) << screen();
    keys("q");
    ASSERT_TRUE(wait_for_exit());
    respawn(std::string(RAILBLOCKS_BINARY) + " edit new.dat");
    ASSERT_TRUE(wait_for("new.dat  0 records")) << screen();
    keys("q");
    EXPECT_TRUE(wait_for_exit());
    // A name typed wrong leaves no file behind; one saved to stays.
    EXPECT_FALSE(std::filesystem::exists(folder / "new.dat"));
    respawn(std::string(RAILBLOCKS_BINARY) + " edit new.dat");
    ASSERT_TRUE(wait_for("new.dat  0 records")) << screen();
    keys("a");
    ASSERT_TRUE(wait_for("Name of the new block:")) << screen();
    keys("y a r d Enter 1 5 0 Tab F E E T Tab C T C Tab 3 0 Enter");
    ASSERT_TRUE(wait_for("1 record ")) << screen();
    keys("s q");
    EXPECT_TRUE(wait_for_exit());
    EXPECT_EQ(read_whole_file(folder / "new.dat"),
              "YARD   150.00 FEET 1 30 0" + zeros20.substr(0, zeros20.size() - 2) + " 0 0 0 0\r\n");
}

TEST_F(TmuxEditorTest, ASaveAfterALinkWasSwappedStillGoesToTheFileOpened)
{
    ASSERT_TRUE(wait_for("5 records")) << screen();
    keys("q");
    ASSERT_TRUE(wait_for_exit());
    std::filesystem::rename(folder / "RAILDATA.DAT", folder / "A.dat");
    std::ofstream(folder / "B.dat", std::ios::binary) << "";
    std::filesystem::create_symlink("A.dat", folder / "L.dat");
    respawn(std::string(RAILBLOCKS_BINARY) + " edit L.dat");
    ASSERT_TRUE(wait_for("5 records")) << screen();
    std::filesystem::remove(folder / "L.dat");
    std::filesystem::create_symlink("B.dat", folder / "L.dat");
    keys("G x y");
    ASSERT_TRUE(wait_for("4 records  [modified]")) << screen();
    keys("s");
    ASSERT_TRUE(wait_for("saved")) << screen();
    keys("G x y");
    ASSERT_TRUE(wait_for("3 records  [modified]")) << screen();
    keys("s");
    ASSERT_TRUE(eventually([&] { return lines_of(read_whole_file(folder / "A.dat")).size() == 3; }))
        << read_whole_file(folder / "A.dat");
    // Unsaved work is kept for the file opened too.
    keys("G x y");
    ASSERT_TRUE(wait_for("2 records  [modified]")) << screen();
    std::string pid = program_pid();
    ASSERT_FALSE(pid.empty()) << screen();
    ASSERT_EQ(std::system(("kill -HUP " + pid).c_str()), 0);
    ASSERT_TRUE(wait_for_exit());
    std::map<std::string, std::string> kept = files_in(session_state_folder(folder.string()));
    ASSERT_EQ(kept.size(), 1U);
    EXPECT_EQ(kept.begin()->first.rfind("A.dat-", 0), 0U) << kept.begin()->first;
    EXPECT_EQ(lines_of(kept.begin()->second).size(), 2U);
    EXPECT_EQ(read_whole_file(folder / "B.dat"), "");
    EXPECT_FALSE(std::filesystem::exists(folder / "B.dat.bak"));
}

TEST_F(TmuxEditorTest, TheCursorStaysOnARecordWhenTheLastBlockGoes)
{
    const std::string yard = "YARD   150.00 FEET 0 15 3 0 0 0 0" + zeros20;
    const std::string spur = "SPUR   150.00 FEET 0 15 3 0 0 0 0" + zeros20;
    ASSERT_TRUE(restart_on(yard + spur)) << screen();
    ASSERT_TRUE(wait_for("2 records")) << screen();
    keys("G x y");
    ASSERT_TRUE(wait_for("1 record  [modified]  row 1/1")) << screen();
    keys("x y");
    ASSERT_TRUE(wait_for("0 records  [modified]")) << screen();
    keys("q d");
    EXPECT_TRUE(wait_for_exit());
    EXPECT_EQ(data_file(), yard + spur);
}

TEST_F(TmuxEditorTest, TwoBlocksOfOneNameAreEditedEachInItsOwnRow)
{
    // A hand-made file may name two blocks alike: an edit goes to the one under the cursor.
    const std::string yard = "YARD   150.00 FEET 0 15 3 0 0 0 0" + zeros20;
    const std::string spur = "SPUR   150.00 FEET 0 15 3 0 0 0 0" + zeros20;
    const std::string second = "YARD   120.00 FEET 0 15 3 0 0 0 0" + zeros20;
    ASSERT_TRUE(restart_on(yard + spur + second)) << screen();
    ASSERT_TRUE(wait_for("3 records")) << screen();
    keys("G Enter");
    ASSERT_TRUE(wait_for("Block YARD")) << screen();
    keys("Down Down Down BSpace BSpace 4 5 Enter");
    ASSERT_TRUE(wait_for("[modified]")) << screen();
    keys("s");
    ASSERT_TRUE(wait_for_file(yard + spur + "YARD   120.00 FEET 0 45 3 0 0 0 0" + zeros20)) << data_file();
    keys("x y");
    ASSERT_TRUE(wait_for("1 record ")) << screen(); // every record of the name goes, as the menu's Delete
    keys("q d");
    EXPECT_TRUE(wait_for_exit());
}

TEST_F(TmuxEditorTest, ALatin1NameIsShownAsItsLettersInEveryTitleAndQuestion)
{
    // The file holds names in Latin-1: the byte 0xC9 is the letter E with an acute accent.
    ASSERT_TRUE(restart_on("\xC9T\xC9   150.00 FEET 0 15 3 0 0 0 0" + zeros20)) << screen();
    ASSERT_TRUE(wait_for("1 record")) << screen();
    keys("Enter");
    ASSERT_TRUE(wait_for("Block \u00c9T\u00c9")) << screen();
    keys("Escape");
    keys("x");
    ASSERT_TRUE(wait_for("Remove block \u00c9T\u00c9 with its structure parts? (y/n)")) << screen();
    keys("n r");
    ASSERT_TRUE(wait_for("New name for \u00c9T\u00c9: ")) << screen();
    keys("Escape q");
    EXPECT_TRUE(wait_for_exit());
}

TEST_F(TmuxEditorTest, EachSideIsMeantAsTyped)
{
    ASSERT_TRUE(wait_for("5 records")) << screen();
    // The left part is a part, not its block.
    keys("j x");
    ASSERT_TRUE(wait_for("Remove the left structure part of MAIN? (y/n)")) << screen();
    keys("y");
    ASSERT_TRUE(wait_for("4 records")) << screen();
    // Put back on the side typed: the bottom one goes after the top part.
    keys("G x y");
    ASSERT_TRUE(wait_for("3 records")) << screen();
    keys("g p");
    ASSERT_TRUE(wait_for("Structure part of MAIN on which side: (l)eft, (b)ottom?")) << screen();
    keys("b");
    ASSERT_TRUE(wait_for("New bottom structure part of MAIN")) << screen();
    // Tab from the last field comes round to the first.
    keys("BTab");
    ASSERT_TRUE(wait_for("right_to_bottom_direction")) << screen();
    keys("Tab 3 0 0 Tab F E E T Tab C T C Tab 3 0 Enter");
    ASSERT_TRUE(wait_for("4 records")) << screen();
    ASSERT_TRUE(wait_for_row("MAIN \u00b7bottom", "300.00")) << screen();
    // Esc at the quit question cancels it.
    keys("q");
    ASSERT_TRUE(wait_for("(s)ave, (d)iscard, (c)ancel?")) << screen();
    keys("Escape");
    ASSERT_TRUE(wait_for("[modified]")) << screen();
    keys("j");
    ASSERT_TRUE(wait_for("row 2/4")) << screen();
    keys("q d");
    ASSERT_TRUE(wait_for_exit());
    EXPECT_EQ(data_file(), layout);
}

TEST_F(TmuxEditorTest, AFileOfOneRecordTellsItsRow)
{
    ASSERT_TRUE(restart_on(lines_of(layout)[0])) << screen();
    ASSERT_TRUE(wait_for("1 record  row 1/1")) << screen();
    keys("q");
    EXPECT_TRUE(wait_for_exit());
}

TEST_F(TmuxEditorTest, EscapeLeavesAQuestionAndTheEditorGoesOn)
{
    ASSERT_TRUE(wait_for("5 records")) << screen();
    for (const char* ask : {"x", "r", "p", "a", "/"}) {
        keys(ask);
        ASSERT_TRUE(eventually([&] {
            return screen().find("row 1/5") == std::string::npos || screen().find("?") != std::string::npos;
        })) << ask;
        keys("Escape");
        keys("j");
        ASSERT_TRUE(wait_for("row 2/5")) << ask << "\n" << screen();
        // Each frame is drawn whole: nothing of the question stays behind.
        std::vector<std::string> rows_now = lines_of_screen(screen());
        ASSERT_GE(rows_now.size(), static_cast<std::size_t>(rows() - 1));
        EXPECT_EQ(rows_now[static_cast<std::size_t>(rows() - 2)].find_first_not_of(' '), std::string::npos)
            << ask << "\n"
            << screen();
        keys("k");
        ASSERT_TRUE(wait_for("row 1/5")) << ask << "\n" << screen();
    }
    EXPECT_EQ(data_file(), layout);
    keys("q");
    EXPECT_TRUE(wait_for_exit());
}

TEST_F(TmuxEditorTest, AFileNotReadInFullSaysSoAtOnce)
{
    ASSERT_TRUE(restart_on(layout + "LONG 150 FEET" + std::string(200, ' ') + "\r\n")) << screen();
    ASSERT_TRUE(wait_for("\nRAILDATA.DAT: 1 line could not be read as it stands (line 6)\n")) << screen();
    keys("q");
    EXPECT_TRUE(wait_for_exit());
}

TEST_F(TmuxEditorTest, AFormSendsOnlyTheValuesChanged)
{
    // A hand-made speed beyond the rules stays as it is while another field is edited.
    const std::string main = "MAIN  1234.50 FEET 1 99 0 0 0 0 0" + zeros20;
    ASSERT_TRUE(restart_on(main)) << screen();
    ASSERT_TRUE(wait_for("1 record ")) << screen();
    keys("Enter");
    ASSERT_TRUE(wait_for("Block MAIN")) << screen();
    keys("BSpace BSpace BSpace BSpace BSpace BSpace BSpace 1 5 0 0 Enter");
    ASSERT_TRUE(wait_for("[modified]")) << screen();
    keys("s");
    ASSERT_TRUE(wait_for_file("MAIN  1500.00 FEET 1 99 0 0 0 0 0" + zeros20)) << data_file() << screen();
    keys("q");
    EXPECT_TRUE(wait_for_exit());
}

TEST_F(TmuxEditorTest, AFormShowsWordsJudgesAFieldWhenItIsLeftAndEditsAValueInPlace)
{
    ASSERT_TRUE(wait_for("5 records")) << screen();
    keys("Enter");
    ASSERT_TRUE(wait_for("Block MAIN")) << screen();
    // More fields than rows at 80 x 25: the last row says that more follow, none above.
    EXPECT_NE(screen().find("more v\n"), std::string::npos) << screen();
    EXPECT_EQ(screen().find("more ^"), std::string::npos) << screen();
    // Eleven rows: the seventh field is the first to move the fields by one, and one is out of sight above.
    keys("Tab Tab Tab Tab Tab Tab");
    ASSERT_TRUE(wait_for("more ^")) << screen();
    EXPECT_EQ(row_starting("  length"), "") << screen();
    keys("BTab BTab BTab BTab BTab BTab");
    ASSERT_TRUE(eventually([&] { return screen().find("more ^") == std::string::npos; })) << screen();
    EXPECT_NE(row_starting("  length"), "") << screen();
    // Back from the first field to the last: now the fields out of sight are above.
    keys("BTab");
    ASSERT_TRUE(wait_for("more ^")) << screen();
    keys("Tab");
    ASSERT_TRUE(wait_for("more v\n")) << screen();
    keys("Tab Tab");
    ASSERT_TRUE(wait_for_row("  through_signal", "CTC               Space: CTC / ABS")) << screen();
    keys("Space");
    ASSERT_TRUE(wait_for_row("  through_signal", "ABS")) << screen();
    // The speed's first key replaces it; leaving it with a wrong value says so at once.
    keys("Tab 7 5 Tab");
    ASSERT_TRUE(wait_for("through_speed: '75' is outside 5 to 60")) << screen();
    EXPECT_EQ(row_starting("! through_speed"), "! through_speed               75") << screen();
    // In place once the caret moves: Home, a digit before the rest, Delete under the caret.
    keys("BTab Home");
    // The caret stands on the first digit (shown reversed): the whole value still shows.
    ASSERT_TRUE(eventually([&] { return screen(true).find("\x1b[7m7") != std::string::npos; }))
        << screen(true);
    EXPECT_EQ(row_starting("! through_speed"), "! through_speed               75") << screen();
    keys("4 DC DC 5 Tab");
    ASSERT_TRUE(wait_for_row("  through_speed", "45")) << screen();
    // The refusal goes with the value it refused, on the same frame or the next.
    EXPECT_TRUE(eventually([&] { return screen().find("outside 5 to 60") == std::string::npos; }))
        << screen();
    keys("Space Enter");
    ASSERT_TRUE(wait_for_row("MAIN ", "ABS 45 mph, left to right")) << screen();
    keys("s q");
    ASSERT_TRUE(wait_for_exit());
    EXPECT_EQ(lines_of(data_file())[0],
              "MAIN  1234.50 FEET 0 45 1 1 1 1 1 1 1 40 0 1 1 40 0 1 1 40 0 1 1 40 0 1 1 40 0\r\n");
}

TEST_F(TmuxEditorTest, TheColumnsScrollSidewaysUnderTheName)
{
    ASSERT_TRUE(wait_for("5 records")) << screen();
    // The sign of more columns stands on the status line, where it covers no column's heading.
    auto status_holds = [&](const std::string& text) {
        return eventually([&] { return lines_of_screen(screen())[0].find(text) != std::string::npos; });
    };
    ASSERT_TRUE(status_holds("  l: more columns")) << screen();
    EXPECT_NE(row_starting("NAME").find("THROUGH TRACK                 ADJOINS"), std::string::npos)
        << screen();
    EXPECT_EQ(screen().find("SIDE TRACKS"), std::string::npos) << screen();
    keys("l l l");
    ASSERT_TRUE(wait_for_row("NAME", "ADJOINS                 SIDE TRACKS")) << screen();
    EXPECT_EQ(row_starting("MAIN \u00b7right"),
              "MAIN \u00b7right          left                    left-top right-bottom");
    EXPECT_TRUE(status_holds("h/l: more columns")) << screen();
    keys("l l Left h h h");
    ASSERT_TRUE(wait_for_row("NAME", "LENGTH  UNIT")) << screen();
    keys("q");
    EXPECT_TRUE(wait_for_exit());
}

TEST_F(TmuxEditorTest, TheCommandLineEditsAndItsLogMakesTheSameFileAgain)
{
    ASSERT_TRUE(wait_for("5 records")) << screen();
    keys("q");
    ASSERT_TRUE(wait_for_exit());
    // A log that cannot be made ends the run before it begins, as a failure.
    respawn(std::string(RAILBLOCKS_BINARY) + " edit --log missing/session.sh");
    ASSERT_EQ(how_it_ended(), "2") << screen();
    // A session of no edits on a layout that is not there leaves neither the layout nor the log.
    respawn(std::string(RAILBLOCKS_BINARY) + " edit --log session.sh new.dat");
    ASSERT_TRUE(wait_for("0 records")) << screen();
    keys("q");
    ASSERT_EQ(how_it_ended(), "0") << screen();
    EXPECT_FALSE(std::filesystem::exists(folder / "new.dat"));
    EXPECT_FALSE(std::filesystem::exists(folder / "session.sh"));
    respawn(std::string(RAILBLOCKS_BINARY) + " edit --log session.sh");
    ASSERT_TRUE(wait_for("5 records")) << screen();
    keys("-l ':set through_speed=45'");
    keys("Enter");
    ASSERT_TRUE(wait_for_row("MAIN ", "CTC 45 mph")) << screen();
    keys("j -l ':remove'");
    keys("Enter");
    ASSERT_TRUE(wait_for("4 records")) << screen();
    keys("u");
    ASSERT_TRUE(wait_for("5 records")) << screen();
    keys("-l ':rename trunk'");
    keys("Enter");
    ASSERT_TRUE(wait_for_row("TRUNK ", "CTC 45 mph")) << screen();
    keys("-l ':q'");
    keys("Enter");
    ASSERT_TRUE(wait_for("there are unsaved changes: :wq saves them and quits")) << screen();
    keys("-l ':wq'");
    keys("Enter");
    ASSERT_TRUE(wait_for_exit()) << screen();
    std::string saved = data_file();
    EXPECT_EQ(lines_of(saved)[0].substr(0, 22), "TRUNK  1234.50 FEET 1 ");
    std::filesystem::create_directory(folder / "replay");
    std::ofstream(folder / "replay" / "RAILDATA.DAT", std::ios::binary) << layout;
    std::string replay = "cd " + shell_quoted((folder / "replay").string()) + " && PATH=" +
                         shell_quoted(std::filesystem::path(RAILBLOCKS_BINARY).parent_path().string()) +
                         ":$PATH sh -e ../session.sh 2>&1; echo status $?";
    std::string log = read_whole_file(folder / "session.sh");
    EXPECT_EQ(shell_output(replay), "status 0\n") << log;
    EXPECT_EQ(read_whole_file(folder / "replay" / "RAILDATA.DAT"), saved) << log;
}

// The editor under another terminal's entry than the one tmux speaks.
class TmuxEditorTermTest : public TmuxEditorTest, public ::testing::WithParamInterface<const char*> {
  protected:
    std::string command() const override
    {
        return std::string("env TERM=") + GetParam() + " " + RAILBLOCKS_BINARY + " edit";
    }
};

TEST_P(TmuxEditorTermTest, HomeAndEndAreKnownAndTheScreenIsLeftClean)
{
    ASSERT_TRUE(wait_for("5 records")) << screen();
    // tmux sends ESC [ 4 ~ and ESC [ 1 ~, which the xterm entry names otherwise.
    keys("End");
    ASSERT_TRUE(wait_for("row 5/5")) << screen();
    keys("Home");
    ASSERT_TRUE(wait_for("row 1/5")) << screen();
    keys("End x");
    ASSERT_TRUE(wait_for("Remove the bottom structure part of MAIN? (y/n)")) << screen();
    keys("n q");
    ASSERT_TRUE(wait_for_exit());
    // Where the terminal has no second screen, nothing the editor drew is left for the prompt to land in.
    EXPECT_EQ(screen().find("THROUGH TRACK"), std::string::npos) << screen();
}

INSTANTIATE_TEST_SUITE_P(Terms, TmuxEditorTermTest,
                         ::testing::Values("xterm-256color", "screen", "vt100", "linux"),
                         [](const ::testing::TestParamInfo<const char*>& param) {
                             std::string name = param.param;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

// A terminal the editor cannot work on is refused in railblocks' own words,
// as a usage error, before any file is made.
TEST_F(TmuxEditorTest, ATerminalTheEditorCannotUseIsRefusedAndNothingIsMade)
{
    ASSERT_TRUE(wait_for("5 records")) << screen();
    keys("q");
    ASSERT_TRUE(wait_for_exit());
    std::filesystem::create_directory(folder / "adir");
    const struct {
        const char* term;
        const char* file;
        const char* said;
    } cases[] = {
        {"xyz", "nf.dat",
         "railblocks: edit does not know the terminal 'xyz' (terminfo has no entry for it); scripts"},
        {"dumb", "nf.dat",
         "railblocks: edit needs a terminal that can move the cursor, which 'dumb' cannot; scripts"},
        // A file the editor cannot open ends it the same way, on a terminal it can use.
        {"xterm-256color", "adir", "railblocks: adir cannot be read: Is a directory"},
    };
    for (const auto& c : cases) {
        respawn("env TERM=" + std::string(c.term) + " " + RAILBLOCKS_BINARY + " edit " + c.file);
        EXPECT_EQ(how_it_ended(), "2") << c.term << "\n" << screen();
        EXPECT_NE(tmux("capture-pane -p -J -S - -t rb").find(c.said), std::string::npos) << screen();
        EXPECT_FALSE(std::filesystem::exists(folder / "nf.dat")) << c.term;
    }
}

TEST_F(TmuxShellTest, CtrlZStopsTheEditorAndFgBringsItBack)
{
    ASSERT_TRUE(wait_for("$"));
    keys(std::string("'") + RAILBLOCKS_BINARY + " edit' Enter");
    ASSERT_TRUE(wait_for("5 records")) << screen();
    keys("C-z");
    ASSERT_TRUE(wait_for("Stopped")) << screen();
    keys("'fg' Enter");
    ASSERT_TRUE(wait_for("5 records")) << screen();
    keys("j");
    ASSERT_TRUE(wait_for("row 2/5")) << screen();
    // From a form and from the : line too, what was typed standing as it was after fg.
    auto stopped_times = [&] {
        std::string shown = tmux("capture-pane -p -J -S - -t rb");
        std::size_t count = 0;
        for (std::size_t at = shown.find("Stopped"); at != std::string::npos;
             at = shown.find("Stopped", at + 1)) {
            ++count;
        }
        return count;
    };
    keys("Enter");
    ASSERT_TRUE(wait_for("The left structure part of MAIN")) << screen();
    keys("4 4 C-z");
    ASSERT_TRUE(eventually([&] { return stopped_times() == 2; })) << screen();
    keys("'fg' Enter");
    ASSERT_TRUE(wait_for_row("  length", "44")) << screen();
    keys("4");
    ASSERT_TRUE(wait_for_row("  length", "444")) << screen();
    keys("Escape");
    ASSERT_TRUE(wait_for("row 2/5")) << screen();
    keys("-l ':set through_'");
    keys("C-z");
    ASSERT_TRUE(eventually([&] { return stopped_times() == 3; })) << screen();
    keys("'fg' Enter");
    ASSERT_TRUE(wait_for(":set through_")) << screen();
    keys("-l 'speed=33'");
    keys("Enter");
    ASSERT_TRUE(wait_for_row("MAIN \u00b7left", "ABS 33 mph")) << screen();
    keys("u");
    ASSERT_TRUE(wait_for_row("MAIN \u00b7left", "ABS 25 mph")) << screen();
    keys("q");
    ASSERT_TRUE(eventually([&] { return screen().find("5 records") == std::string::npos; })) << screen();
    keys("'echo done $?' Enter");
    EXPECT_TRUE(wait_for("done 0")) << screen();
}

// The editor at the width where the diagram moves beside the table, one less, and wider: the table's
// columns come first, whole wherever the window holds them.
class TmuxEditorWidthTest : public TmuxEditorTest, public ::testing::WithParamInterface<int> {
  protected:
    int columns() const override
    {
        return GetParam();
    }
};

// Where the diagram's braille stands on the screen: its rows, and its
// first and last columns.
struct drawn_extent {
    int rows = 0;
    std::size_t first = std::u32string::npos;
    std::size_t last = 0;
};

static drawn_extent extent_of(const std::string& text, int rows, int columns)
{
    drawn_extent found;
    std::vector<std::u32string> cells =
        cells_of(text, static_cast<std::size_t>(rows), static_cast<std::size_t>(columns));
    for (std::size_t r = 0; r < cells.size(); ++r) {
        bool drawn = false;
        for (std::size_t c = 0; c < cells[r].size(); ++c) {
            if (cells[r][c] > U'\u2800' && cells[r][c] <= U'\u28ff') {
                drawn = true;
                found.first = std::min(found.first, c);
                found.last = std::max(found.last, c);
            }
        }
        found.rows += drawn ? 1 : 0;
    }
    return found;
}

// The screen once the diagram, drawn after the table, stands whole (two
// looks agree and it has braille), or "" after the bound.
std::string TmuxEditorTest::drawn_screen() const
{
    std::string shown;
    bool settled = eventually([&] {
        std::string now = screen();
        bool same = now == shown && extent_of(now, rows(), columns()).rows > 0;
        shown = now;
        return same;
    });
    return settled ? shown : "";
}

TEST_P(TmuxEditorWidthTest, TheDiagramTakesWhicheverPlaceDrawsItLarger)
{
    ASSERT_TRUE(wait_for("5 records")) << screen();
    std::string shown = drawn_screen();
    ASSERT_FALSE(shown.empty()) << screen();
    drawn_extent drawn = extent_of(shown, rows(), columns());
    // 25 rows leave little room below the table: beside it, the diagram is larger from 184 columns, where
    // 40 are left beside the whole table's 143.
    EXPECT_EQ(drawn.first >= 143, GetParam() >= 184) << screen();
    EXPECT_GE(drawn.last - drawn.first + 1, 38U) << screen();
    // Every column of the table, the side tracks last, stands whole where the window is wide enough.
    bool whole = GetParam() > 80;
    EXPECT_EQ(shown.find("more columns") == std::string::npos, whole) << shown;
    EXPECT_EQ(shown.find("SIDE TRACKS") != std::string::npos, whole) << shown;
    EXPECT_EQ(shown.find("left-bottom right-bottom") != std::string::npos, GetParam() >= 143) << shown;
    keys("q");
    EXPECT_TRUE(wait_for_exit());
}

INSTANTIATE_TEST_SUITE_P(Widths, TmuxEditorWidthTest, ::testing::Values(80, 120, 183, 184, 200));

// A window with room below the table: the diagram stands there, large.
class TmuxEditorRoomyTest : public TmuxEditorTest {
  protected:
    int rows() const override
    {
        return 40;
    }
    int columns() const override
    {
        return 130;
    }
};

// The count of braille cells of the screen `captured` that begin a run
// drawn in bold reverse video and nothing else: no colour of their own, so
// that they read on a light background and a dark one alike.
static std::size_t marked_cells(const std::string& captured)
{
    std::string seen = as_seen(captured);
    static const std::regex marked("\x1b\\[0;1;7m\xe2[\xa0-\xa3]");
    return static_cast<std::size_t>(
        std::distance(std::sregex_iterator(seen.begin(), seen.end(), marked), std::sregex_iterator()));
}

TEST_F(TmuxEditorRoomyTest, TheDiagramFillsTheRoomBelowTheTableAndMarksTheRecordUnderTheCursor)
{
    ASSERT_TRUE(wait_for("5 records")) << screen();
    std::string shown = drawn_screen();
    ASSERT_FALSE(shown.empty()) << screen();
    drawn_extent drawn = extent_of(shown, rows(), columns());
    EXPECT_LT(drawn.first, 80U) << screen();
    EXPECT_GE(drawn.rows, 12) << screen();                    // 10 at 80 x 24
    EXPECT_GE(drawn.last - drawn.first + 1, 70U) << screen(); // 38 at 80 x 24
    // The record under the cursor is bold reverse video on the diagram; moving to a part moves the mark.
    std::string block = screen(true);
    keys("j");
    ASSERT_TRUE(wait_for("row 2/5")) << screen();
    std::string part = screen(true);
    EXPECT_GT(marked_cells(block), 0U) << block;
    EXPECT_GT(marked_cells(part), 0U) << part;
    std::size_t below = block.find("\n", block.find("\u00b7bottom"));
    EXPECT_NE(block.substr(below), part.substr(part.find("\n", part.find("\u00b7bottom"))));
    keys("q");
    EXPECT_TRUE(wait_for_exit());
}

// The editor's screens, colours and all, byte for byte as reviewed: the
// table with the diagram below it, a part under the cursor, a part's form
// and the page of keys.
TEST_F(TmuxEditorRoomyTest, ItsScreensAreAsReviewed)
{
    ASSERT_TRUE(wait_for("5 records")) << screen();
    expect_screens_as_reviewed({
        {"", "row 1/5", "editor-table.txt"},
        {"j", "row 2/5", "editor-part.txt"},
        {"Enter", "The left structure part of MAIN", "editor-form.txt"},
        {"Escape ?", "railblocks edit: the keys", "editor-keys.txt"},
    });
    keys("q q");
    EXPECT_TRUE(wait_for_exit());
}

// The editor where the terminal's character set is not UTF-8.
class TmuxCLocaleEditorTest : public TmuxEditorTest {
  protected:
    const char* locale() const override
    {
        return "C";
    }
    int columns() const override
    {
        return 130;
    }
};

TEST_F(TmuxCLocaleEditorTest, TheDiagramIsDrawnInAsciiAndEveryRowWithinTheWindow)
{
    ASSERT_TRUE(wait_for("5 records")) << screen();
    std::string text = screen();
    bool drawn = false;
    for (const std::string& row : lines_of_screen(text)) {
        // Every byte a printable ASCII character, every row within the window.
        for (char c : row) {
            EXPECT_TRUE(c >= ' ' && c <= '~')
                << "byte " << static_cast<int>(static_cast<unsigned char>(c)) << " in: " << row;
        }
        EXPECT_LE(row.size(), 130U) << row;
        drawn = drawn || row.find("_") != std::string::npos || row.find("|") != std::string::npos;
    }
    EXPECT_TRUE(drawn) << text;
    EXPECT_NE(row_starting("MAIN /left").find("ABS 25 mph"), std::string::npos) << text;
    keys("q");
    EXPECT_TRUE(wait_for_exit());
}

// The editor in a window taller than a form.
class TmuxTallEditorTest : public TmuxEditorTest {
  protected:
    int rows() const override
    {
        return 60;
    }
};

TEST_F(TmuxTallEditorTest, AFormTallerThanItsFieldsShowsEachOnce)
{
    ASSERT_TRUE(wait_for("5 records")) << screen();
    keys("Enter");
    ASSERT_TRUE(wait_for("Block MAIN")) << screen();
    std::string form = screen();
    for (const char* field : {"  length", "  unit", "  right_to_bottom_direction"}) {
        std::size_t first = form.find("\n" + std::string(field) + " ");
        ASSERT_NE(first, std::string::npos) << field << "\n" << form;
        EXPECT_EQ(form.find("\n" + std::string(field) + " ", first + 1), std::string::npos) << field;
    }
    keys("Escape q");
    EXPECT_TRUE(wait_for_exit());
}

// The editor where the user asks for no colours.
class TmuxNoColourEditorTest : public TmuxEditorTest {
  protected:
    std::string command() const override
    {
        return std::string("env NO_COLOR=1 ") + RAILBLOCKS_BINARY + " edit";
    }
};

TEST_F(TmuxNoColourEditorTest, TheCursorStandsOutInReverse)
{
    ASSERT_TRUE(wait_for("5 records")) << screen();
    std::string raw = screen(true);
    // No colour of its own (the terminal's default, 39 and 49, aside), and the cursor's row in reverse.
    EXPECT_EQ(raw.find("\x1b[30m"), std::string::npos) << raw;
    EXPECT_EQ(raw.find("\x1b[44m"), std::string::npos) << raw;
    EXPECT_EQ(raw.find("\x1b[46m"), std::string::npos) << raw;
    std::string row = lines_of_screen(raw)[2];
    EXPECT_EQ(row.rfind("\x1b[0;7m", 0), 0U) << row;
    EXPECT_NE(row.find("MAIN"), std::string::npos) << row;
    keys("q");
    EXPECT_TRUE(wait_for_exit());
}

TEST(Editor, WithoutATerminalPointsToTheCommands)
{
    std::string output =
        shell_output(std::string(RAILBLOCKS_BINARY) + " edit </dev/null 2>&1; echo \"status $?\"");
    EXPECT_EQ(output,
              "railblocks: edit needs a terminal; scripts change a data file with set, add, remove, rename "
              "and delete (try 'railblocks help set')\nstatus 2\n");
    // An option the editor does not take is the command line's fault, not a file's name.
    EXPECT_EQ(
        shell_output(std::string(RAILBLOCKS_BINARY) + " edit --bogus </dev/null 2>&1; echo \"status $?\""),
        "railblocks: edit: The following argument was not expected: --bogus (try 'railblocks help edit')\n"
        "status 2\n");
    // The file named by -f is the editor's; -f with nothing after it is the command line's fault.
    EXPECT_EQ(
        shell_output(std::string(RAILBLOCKS_BINARY) + " edit -f x.dat </dev/null 2>&1; echo \"status $?\""),
        "railblocks: edit needs a terminal; scripts change a data file with set, add, remove, rename "
        "and delete (try 'railblocks help set')\nstatus 2\n");
    std::string bare =
        shell_output(std::string(RAILBLOCKS_BINARY) + " edit -f </dev/null 2>&1; echo \"status $?\"");
    EXPECT_NE(bare.find("-f"), std::string::npos) << bare;
    EXPECT_EQ(bare.find("needs a terminal"), std::string::npos) << bare;
}

TEST_F(TmuxCLocaleTest, DrawOnATerminalFollowsItsCharacterSet)
{
    ASSERT_TRUE(wait_for("$"));
    keys(std::string("'") + RAILBLOCKS_BINARY + " draw main; echo drawn' Enter");
    ASSERT_TRUE(wait_for("\ndrawn")) << screen();
    std::string raw = screen();
    for (char c : raw) {
        ASSERT_LT(static_cast<unsigned char>(c), 128U) << raw;
    }
    // The through track of the block, in ASCII cells.
    EXPECT_NE(raw.find("______"), std::string::npos) << raw;
}

// The editor where the decimal separator is a comma.
class TmuxCommaEditorTest : public TmuxEditorTest {
  protected:
    void SetUp() override
    {
        SKIP_WITHOUT_COMMA_LOCALE();
        TmuxEditorTest::SetUp();
    }
    const char* locale() const override
    {
        return COMMA_LOCALE;
    }
    std::string environment() const override
    {
        return "LOCPATH=" + comma_locale_folder() + " ";
    }
};

TEST_F(TmuxCommaEditorTest, NumbersAreWrittenAndReadWithAPointWhateverTheLocale)
{
    // A length the quick paths do not take: negative, as a hand-edited file may hold it.
    std::vector<std::string> lines = lines_of(layout);
    lines[4] = "MAIN    -1.50" + lines[4].substr(lines[4].find(" METER"));
    std::string odd;
    for (const std::string& line : lines) {
        odd += line;
    }
    ASSERT_TRUE(restart_on(odd)) << screen();
    ASSERT_TRUE(wait_for("5 records")) << screen();
    // Too many decimals for the quick reading: the full one must not stop at a comma.
    keys("Enter");
    ASSERT_TRUE(wait_for("length")) << screen();
    keys("1 5 0 . 1 2 3 4 5 6 7 8 9 Enter");
    ASSERT_TRUE(wait_for_row("MAIN", "150.12")) << screen();
    keys("s");
    lines[0] = "MAIN   150.12" + lines[0].substr(lines[0].find(" FEET"));
    std::string expected;
    for (const std::string& line : lines) {
        expected += line;
    }
    ASSERT_TRUE(wait_for_file(expected)) << data_file();
    keys("q");
    EXPECT_TRUE(wait_for_exit());
}

// `railblocks serve` started from a shell on a terminal, an edit made over
// HTTP (by bash's own /dev/tcp), then Ctrl-C: the server asks whether to
// save the unsaved change, and does as answered.
class TmuxServeTest : public TmuxShellTest, public ::testing::WithParamInterface<bool> {
  protected:
    // The address's port and key, read off the screen once the server has printed them.
    bool started_server(std::string* port, std::string* key) const
    {
        if (!wait_for("$")) {
            return false;
        }
        keys(std::string("'") + RAILBLOCKS_BINARY + " serve RAILDATA.DAT' Enter");
        std::smatch found;
        std::regex address("127\\.0\\.0\\.1:([0-9]+)/\\?key=([0-9a-f]{64})");
        // The address is wider than the window: its wrapped lines are read joined.
        auto joined = [&] { return tmux("capture-pane -p -J -t rb"); };
        bool shown = eventually([&] {
            std::string text = joined();
            return std::regex_search(text, found, address);
        });
        std::string text = joined();
        if (!shown || !std::regex_search(text, found, address)) {
            return false;
        }
        *port = found[1];
        *key = found[2];
        return true;
    }
};

TEST_P(TmuxServeTest, CtrlCAsksWhetherToSaveTheUnsavedChanges)
{
    bool saving = GetParam();
    std::string port;
    std::string key;
    ASSERT_TRUE(started_server(&port, &key)) << screen();
    std::string body = "{\"version\": 0, \"op\": \"rename\", \"place\": 0, \"name\": \"TRUNK\"}";
    std::string request =
        "POST /api/edit HTTP/1.1\\r\\nHost: 127.0.0.1:" + port + "\\r\\nCookie: railblocks-" + port + "=" +
        key + "\\r\\nOrigin: http://127.0.0.1:" + port +
        "\\r\\nConnection: close\\r\\nContent-Length: " + std::to_string(body.size()) + "\\r\\n\\r\\n" + body;
    std::string answer =
        shell_output("bash -c " + shell_quoted("exec 3<>/dev/tcp/127.0.0.1/" + port + "; printf '" + request +
                                               "' >&3; head -1 <&3"));
    ASSERT_EQ(answer, "HTTP/1.1 200 OK\r\n");
    keys("C-c");
    ASSERT_TRUE(wait_for("Save the changes to RAILDATA.DAT? (y/n)")) << screen();
    keys(saving ? "y Enter" : "n Enter");
    ASSERT_TRUE(wait_for(saving ? "saved RAILDATA.DAT" : "the unsaved changes are kept in")) << screen();
    ASSERT_TRUE(
        eventually([&] { return screen().rfind("\n$") != std::string::npos || screen().back() == '$'; }));
    std::string saved = read_whole_file(folder / "RAILDATA.DAT");
    EXPECT_EQ(saved.rfind("TRUNK", 0) == 0, saving) << saved.substr(0, 80);
    EXPECT_EQ(files_in(session_state_folder(folder.string())).size(), saving ? 0U : 1U);
}

INSTANTIATE_TEST_SUITE_P(Answers, TmuxServeTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& answer) {
                             return answer.param ? "Yes" : "No";
                         });
