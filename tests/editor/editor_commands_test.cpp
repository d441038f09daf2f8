// The editor's command line without a terminal: the edit commands typed
// after ':' act on the record under the cursor where the name is left out,
// and the log they write, run as a script, makes the same file.
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <vector>

#include "editor/editor_commands.h"
#include "platform/files.h"
#include "session/edit_log.h"
#include "session/session.h"
#include "support/folder.h"
#include "support/lists.h"
#include "support/memory_file.h"

namespace {

// The tail of a record with no side tracks: five tracks of four numbers each (exists, signal,
// speed, direction), all zero, then the CRLF that ends a record. In front of it go the name,
// length, unit, the through track's signal, speed and direction, and four side flags.
const std::string zeros20 = " 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\r\n";
// The tests rely on its rows: 0 is MAIN, 1 its left part, 2 its bottom part and 3 YARD. YARD has
// to stay last, because the expected files are made by cutting this text at "YARD".
const std::string& layout = EDITOR_TEST_LAYOUT;

// Gives each test a folder of its own with a fresh layout.dat, a session open on it and a log
// beside it. A test may go on using the session after a quitting command, since that only returns
// an outcome; the session is closed in TearDown.
struct CommandLineTest : ::testing::Test {
    void SetUp() override
    {
        folder = make_temporary_folder("editor-commands-");
        std::ofstream(folder / "layout.dat", std::ios::binary) << layout;
        // The session is opened by a bare name from inside the folder, so the logged commands say
        // "-f layout.dat" and can be run again in another folder that holds a file of that name.
        std::filesystem::current_path(folder);
        ASSERT_TRUE(session_open(&session, "layout.dat"));
        ASSERT_TRUE(session_open_log(&session, "edits.sh"));
    }
    void TearDown() override
    {
        session_close(&session);
        // The process steps out of the folder before it is removed; otherwise the next test would
        // start in a working directory that no longer exists.
        std::filesystem::current_path(std::filesystem::temp_directory_path());
        std::filesystem::remove_all(folder);
    }
    std::filesystem::path folder;
    edit_session session{};
};

} // namespace

// The table is one long session and not a set of separate cases: each row works on what the rows
// before it left. YARD becomes DEPOT and then YD, SPUR is added and later deleted, and the file
// checked at the end is the sum of the accepted rows. Adding, moving or dropping a row can change
// what later rows find.
TEST_F(CommandLineTest, EachCommandActsOnTheRecordNamedOrUnderTheCursor)
{
    struct command_case {
        // Row of the record list, counted from 0 with parts as rows of their own: 3 is YARD at the
        // start, and 2 is MAIN's top part once that has been added between the left and the bottom
        // one.
        long cursor;
        const char* line;
        editor_command_outcome outcome;
        // An empty text matches any message, so the rows that give "" check the outcome alone.
        const char* message; // the message, or its start
    };
    const std::vector<command_case> cases = {
        {1, "set through_speed=45", EDITOR_COMMAND_DONE, ""}, // the left part under the cursor
        {0, "set YARD through_direction='left to right'", EDITOR_COMMAND_DONE, ""},
        {0, "set through_speed=99", EDITOR_COMMAND_REFUSED, "through_speed: '99' is outside 5 to 60"},
        // A field no record has, after a sound edit, is refused as the set command refuses it.
        {0, "set length=2000", EDITOR_COMMAND_DONE, ""},
        {0, "set thru_speed=40", EDITOR_COMMAND_REFUSED,
         "thru_speed: is no column of a data file (did you mean 'through_speed'?)"},
        {0, "set name=X", EDITOR_COMMAND_REFUSED, "name: a name is changed with rename"},
        {0, "set role=X", EDITOR_COMMAND_REFUSED, "role: is no column of a data file"},
        {0, "set length=3000 thru_speed=40", EDITOR_COMMAND_REFUSED, "thru_speed: is no column"},
        {0, "set", EDITOR_COMMAND_REFUSED, "set: give the fields as FIELD=VALUE"},
        {0, "set =30", EDITOR_COMMAND_REFUSED, "set: '=30' is not FIELD=VALUE"},
        {3, "rename DEPOT", EDITOR_COMMAND_DONE, ""},
        {0, "rename DEPOT YD", EDITOR_COMMAND_DONE, ""},
        {0, "add SPUR length=120 unit=F through_signal=ABS through_speed=10 through_direction=3",
         EDITOR_COMMAND_DONE, ""},
        {0, "add --part top length=300 unit=FEET through_signal=CTC through_speed=30", EDITOR_COMMAND_DONE,
         ""},
        {0, "remove", EDITOR_COMMAND_REFUSED, "remove: --part SIDE names the part to remove"},
        {2, "remove", EDITOR_COMMAND_DONE, ""}, // the top part just added, under the cursor
        {0, "remove MAIN --part bottom", EDITOR_COMMAND_DONE, ""},
        {0, "delete SPUR", EDITOR_COMMAND_DONE, ""},
        {0, "set  YD\tthrough_speed=20 ", EDITOR_COMMAND_DONE, ""}, // words apart by any run of blanks
        {0, "set --part middle length=1", EDITOR_COMMAND_REFUSED, "set: --part needs a side"},
        {0, "set 'MAIN", EDITOR_COMMAND_REFUSED, "a quote (') is left open"},
        // Words the command takes no place for are refused, as the command line refuses them.
        {0, "rename MAIN X junk", EDITOR_COMMAND_REFUSED, "rename: give the new name"},
        {0, "delete YD junk", EDITOR_COMMAND_REFUSED, "delete: unexpected argument 'junk'"},
        {0, "remove MAIN --part left junk", EDITOR_COMMAND_REFUSED, "remove: unexpected argument 'junk'"},
        {0, "rename YD DEPOT through_speed=30", EDITOR_COMMAND_REFUSED,
         "rename: unexpected argument 'through_speed=30'"},
        {0, "remove MAIN --part left --part right", EDITOR_COMMAND_REFUSED, "remove: --part is given twice"},
        {0, "set --part left --part right through_speed=30", EDITOR_COMMAND_REFUSED,
         "set: --part is given twice"},
        // A part named to a verb of whole blocks is refused, not passed by: the whole block stays.
        {0, "delete YD --part left", EDITOR_COMMAND_REFUSED, "delete: unexpected argument '--part'"},
        {0, "rename --part top YD DEPOT", EDITOR_COMMAND_REFUSED, "rename: unexpected argument '--part'"},
        {0, "frobnicate", EDITOR_COMMAND_REFUSED,
         "unknown command 'frobnicate': set, add, remove, rename, delete, w, w NAME, w! NAME, saveas NAME, "
         "q, "
         "q!, wq"},
        {0, "q", EDITOR_COMMAND_REFUSED, "there are unsaved changes"},
    };
    // The cursor is set before every line, so a row does not depend on where the last command left
    // it.
    for (const command_case& c : cases) {
        session_move_to(&session, c.cursor);
        // Cleared so that a message left by an earlier line cannot pass for this line's own.
        session.message.clear();
        EXPECT_EQ(run_editor_line(&session, c.line), c.outcome) << c.line << ": " << session.message;
        // rfind with position 0 can match only at the very start, which makes this a test for a
        // prefix.
        EXPECT_EQ(session.message.rfind(c.message, 0), 0U) << c.line << ": " << session.message;
    }
    // One undo, then the file saved and the editor left.
    ASSERT_TRUE(session_undo(&session)); // YD's speed back
    // The refused rows after "set YD through_speed=20" changed nothing, so the single undo above
    // took back that edit and the speed is 15 again. The plain q was refused for unsaved changes;
    // wq saves first and so may leave.
    EXPECT_EQ(run_editor_line(&session, "wq"), EDITOR_COMMAND_QUIT) << session.message;
    // MAIN has its new length, and its side flags are 1 0 0 0: the left part is still there, while
    // the bottom flag went with the removed part. The left part has speed 45 and keeps its flag
    // back to MAIN, 0 1 0 0. YD has direction 1, the number for "left to right".
    const std::string edited = "MAIN  2000.00 FEET 1 40 0 1 0 0 0" + zeros20 +
                               "MAIN   500.00 METER 0 45 3 0 1 0 0" + zeros20 +
                               "YD   150.00 FEET 0 15 1 0 0 0 0" + zeros20;
    EXPECT_EQ(read_whole_file(folder / "layout.dat"), edited);
    std::string log = read_whole_file(folder / "edits.sh");
    // The typed line named neither block nor part. The log writes both out, since a script has no
    // cursor to take them from.
    EXPECT_NE(log.find("railblocks set -f layout.dat --part left -- MAIN through_speed=45\n"),
              std::string::npos)
        << log;
    // The whole word is quoted in the log, not just the value as it was typed, so the shell hands
    // the blanks on inside one argument.
    EXPECT_NE(log.find("railblocks set -f layout.dat -- YARD 'through_direction=left to right'\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("railblocks rename -f layout.dat -- YARD DEPOT\n"), std::string::npos) << log;
    EXPECT_NE(log.find("railblocks set -f layout.dat -- YD through_speed=20\nrailblocks set -f layout.dat -- "
                       "YD through_speed=15\n"),
              std::string::npos)
        << log; // an undo as the command that undoes it
    // The log run as a script on the file as it was makes the file as saved.
    std::filesystem::create_directory(folder / "replay");
    // The replay folder gets the layout as it was before any edit. Running the log on the saved
    // file would apply the edits twice.
    std::ofstream(folder / "replay" / "layout.dat", std::ios::binary) << layout;
    // The script calls railblocks by its bare name, so the folder of the built binary goes first
    // in PATH. With -e the shell stops at the first command that fails and returns its status, so
    // a broken line in the middle of the log cannot go unnoticed.
    std::string replay =
        "cd replay && PATH=" + std::filesystem::path(RAILBLOCKS_BINARY).parent_path().string() +
        ":$PATH sh -e ../edits.sh";
    ASSERT_EQ(std::system(replay.c_str()), 0) << log;
    EXPECT_EQ(read_whole_file(folder / "replay" / "layout.dat"), edited) << log;
}

TEST_F(CommandLineTest, QuittingAndSavingAsVimDoes)
{
    EXPECT_EQ(run_editor_line(&session, ""), EDITOR_COMMAND_DONE);
    // The outcome only asks the caller to leave. The session itself stays open, which is why the
    // same one can take further edits below.
    EXPECT_EQ(run_editor_line(&session, "q"), EDITOR_COMMAND_QUIT); // nothing unsaved
    ASSERT_EQ(run_editor_line(&session, "delete YARD"), EDITOR_COMMAND_DONE);
    EXPECT_EQ(run_editor_line(&session, "q"), EDITOR_COMMAND_REFUSED);
    EXPECT_EQ(run_editor_line(&session, "w"), EDITOR_COMMAND_DONE);
    // The save clears the modified flag, and that is what lets the next plain q through. The
    // rename after it sets up the other way out: q! leaves although a change is unsaved.
    EXPECT_FALSE(session.modified);
    EXPECT_EQ(read_whole_file(folder / "layout.dat"), layout.substr(0, layout.find("YARD")));
    EXPECT_EQ(run_editor_line(&session, "q"), EDITOR_COMMAND_QUIT);
    ASSERT_EQ(run_editor_line(&session, "rename MAIN TRUNK"), EDITOR_COMMAND_DONE);
    EXPECT_EQ(run_editor_line(&session, "q!"), EDITOR_COMMAND_QUIT);
}

// The undoing of a delete is the block added back at its row with its
// parts; where no command makes the records again (a record of the name
// among others', values outside the rules), the log says so in a comment.
TEST_F(CommandLineTest, TheUndoingOfADeletePutsTheBlockBackInItsPlace)
{
    // The undo is logged as three commands, the block before its parts, because a part can only be
    // added to a block that is there. "--at 1" counts rows from 1 and puts MAIN back ahead of
    // YARD. Numbers come out as words: signal 1 is CTC and 0 is ABS, and direction 3 is "both
    // directions"; the CTC track gets no direction.
    ASSERT_EQ(run_editor_line(&session, "delete MAIN"), EDITOR_COMMAND_DONE);
    ASSERT_TRUE(session_undo(&session));
    EXPECT_EQ(
        read_whole_file(folder / "edits.sh"),
        "railblocks delete -f layout.dat -- MAIN\n"
        "railblocks add -f layout.dat --at 1 -- MAIN length=1234.50 unit=FEET through_signal=CTC "
        "through_speed=40\n"
        "railblocks add -f layout.dat --part left -- MAIN length=500.00 unit=METER through_signal=ABS "
        "through_speed=25 'through_direction=both directions'\n"
        "railblocks add -f layout.dat --part bottom -- MAIN length=500.00 unit=METER through_signal=ABS "
        "through_speed=25 'through_direction=both directions'\n");
    // A file whose block ODD can be deleted and brought back in the session, though no add command
    // would make the same records.
    struct odd_case {
        const char* why;
        std::string records;
    };
    // In the first file ODD stands on both sides of YARD. In the second the speed is 99, which an
    // edit refuses as outside 5 to 60. In the third the second ODD record has the flags 1 1 0 0,
    // so it points back to two sides at once.
    const std::vector<odd_case> cases = {
        {"a record of the name after another block's", "ODD   150.00 FEET 0 15 3 0 0 0 0" + zeros20 +
                                                           "YARD   150.00 FEET 0 15 3 0 0 0 0" + zeros20 +
                                                           "ODD   150.00 FEET 0 15 3 0 0 0 0" + zeros20},
        {"a speed outside the rules", "ODD   150.00 FEET 0 99 3 0 0 0 0" + zeros20},
        {"a part with two back flags",
         "ODD   150.00 FEET 0 15 3 1 0 0 0" + zeros20 + "ODD   150.00 FEET 0 15 3 1 1 0 0" + zeros20},
    };
    for (const odd_case& c : cases) {
        // A second session beside the fixture's, which stays open on layout.dat.
        edit_session odd{};
        std::ofstream(folder / "odd.dat", std::ios::binary) << c.records;
        ASSERT_TRUE(session_open(&odd, "odd.dat")) << c.why;
        ASSERT_TRUE(session_open_log(&odd, "odd.sh")) << c.why;
        ASSERT_EQ(run_editor_line(&odd, "delete ODD"), EDITOR_COMMAND_DONE) << c.why << ": " << odd.message;
        // The undo itself succeeds: having no command for it costs the log a replayable line, not
        // the user the undo.
        ASSERT_TRUE(session_undo(&odd)) << c.why;
        // An open session holds its data file against others, so it has to be closed before the
        // next round opens odd.dat again.
        session_close(&odd);
        EXPECT_EQ(read_whole_file(folder / "odd.sh"),
                  "railblocks delete -f odd.dat -- ODD\n"
                  "# undone: the delete of ODD: no command line makes it\n")
            << c.why;
        // The comparison above is with the whole log, so the next case must not find this one's
        // lines.
        std::filesystem::remove(folder / "odd.sh");
    }
}

// Random sessions of edits, undos and redos: the log of each, run as a
// script on the file as it was, makes the file the session saved, byte for
// byte.
TEST(EditorLog, ReplaysRandomSessionsOfEditsUndosAndRedos)
{
    // Each edit names its block, so the cursor plays no part. Many lines will be refused in some
    // states, such as "delete SPUR" before SPUR was added; that is expected, and the replay shows
    // that refused lines leave nothing harmful in the log.
    const std::vector<std::string> steps = {
        "set YARD through_speed=20",
        "set MAIN --part left through_speed=33",
        "set MAIN --part bottom length=777.25",
        "set YARD through_signal=CTC",
        "set YARD through_signal=ABS through_direction=2",
        "set MAIN cross_exists=yes cross_signal=CTC cross_speed=30",
        "set MAIN cross_exists=no",
        "set YARD left_to_top_exists=yes left_to_top_signal=ABS left_to_top_speed=10 left_to_top_direction=1",
        "set YARD left_to_top_exists=no",
        "delete MAIN",
        "delete YARD",
        "delete SPUR",
        "rename YARD DEPOT",
        "rename DEPOT YARD",
        "add SPUR length=120 unit=METER through_signal=ABS through_speed=10 through_direction=3",
        "add YARD length=150 unit=FEET through_signal=ABS through_speed=15 through_direction=3",
        "add MAIN --part top length=300 unit=FEET through_signal=CTC through_speed=30",
        "add MAIN --part left length=300 unit=FEET through_signal=CTC through_speed=30",
        "add YARD --part right length=200 unit=FEET through_signal=ABS through_speed=5 through_direction=1",
        "remove MAIN --part left",
        "remove MAIN --part bottom",
        "remove YARD --part right",
        "w",
    };
    // Each session: its lines, "u" an undo and "r" a redo.  The first undoes the sets that clear or fill
    // a track as a whole and the signal that clears a direction, then random ones follow.
    std::vector<std::vector<std::string>> sessions = {
        {"set MAIN cross_exists=yes cross_signal=CTC cross_speed=30", "set MAIN cross_exists=no", "u", "u",
         "set YARD through_signal=CTC", "u", "delete MAIN", "u", "r", "u", "u", "r"}};
    // A fixed seed gives the same sessions on every run, so a failure can be repeated.
    unsigned state = 2027;
    auto next = [&](unsigned below) {
        // A linear congruential step; unsigned arithmetic wraps by definition, so the overflow is
        // well defined. The result is taken from the upper 16 bits because the low bits of such a
        // generator repeat after short periods.
        state = state * 1103515245U + 12345U;
        return (state >> 16) % below;
    };
    for (int run = 0; run < 6; ++run) {
        std::vector<std::string> lines;
        for (int step = 0; step < 40; ++step) {
            // Eight numbers beyond the 23 steps stand for undo and redo: of 0 to 30, picks 0 to 22
            // are a step, 23 to 27 an undo and 28 to 30 a redo. More undos than redos let a
            // session go back several edits before it branches off again.
            unsigned pick = next(static_cast<unsigned>(steps.size()) + 8);
            lines.push_back(pick < steps.size() ? steps[pick] : pick < steps.size() + 5 ? "u" : "r");
        }
        sessions.push_back(lines);
    }
    std::filesystem::path folder = make_temporary_folder("editor-log-");
    std::filesystem::current_path(folder);
    for (const std::vector<std::string>& lines : sessions) {
        std::ofstream("layout.dat", std::ios::binary) << layout;
        // A log left from the previous session would put that session's commands into this one's
        // replay.
        std::filesystem::remove("edits.sh");
        edit_session session{};
        ASSERT_TRUE(session_open(&session, "layout.dat"));
        ASSERT_TRUE(session_open_log(&session, "edits.sh"));
        std::string done;
        for (const std::string& line : lines) {
            // An undo or redo with nothing to act on counts as refused, just like a refused line.
            // The test does not fail on it; it only marks it in the transcript shown when the
            // replay goes wrong.
            bool made = line == "u"   ? session_undo(&session)
                        : line == "r" ? session_redo(&session)
                                      : run_editor_line(&session, line) == EDITOR_COMMAND_DONE;
            done += line + (made ? "\n" : " (refused)\n");
        }
        // Whatever the random lines ended on, the last state is saved here, so the file and the
        // end of the log describe the same records.
        ASSERT_EQ(run_editor_line(&session, "w"), EDITOR_COMMAND_DONE) << session.message;
        session_close(&session);
        // The result moves aside and the starting layout takes its name again, because the logged
        // commands all say layout.dat.
        std::filesystem::rename("layout.dat", "saved.dat");
        std::ofstream("layout.dat", std::ios::binary) << layout;
        std::string log = read_whole_file("edits.sh");
        std::string replay = "PATH=" + std::filesystem::path(RAILBLOCKS_BINARY).parent_path().string() +
                             ":$PATH sh -e edits.sh 2>/dev/null";
        EXPECT_EQ(std::system(replay.c_str()), 0) << done << log;
        EXPECT_EQ(read_whole_file("layout.dat"), read_whole_file("saved.dat")) << done << log;
        // "# " would start the comment written for an undo that no command can make. The steps
        // here keep to values the commands accept, so each undo must have come out as a command.
        EXPECT_EQ(log.find("# "), std::string::npos) << log;
    }
    std::filesystem::current_path(std::filesystem::temp_directory_path());
    std::filesystem::remove_all(folder);
}

// `:w NAME` writes a copy and leaves the file being edited as it was,
// its changes still unsaved; over a file already there only with `:w!`,
// and never over the data file itself or through a link.
TEST_F(CommandLineTest, WritingToANameMakesACopyAndEditsOnTheFile)
{
    ASSERT_EQ(run_editor_line(&session, "delete YARD"), EDITOR_COMMAND_DONE);
    // The records in front of YARD: MAIN and its two parts, the 3 records that the messages count.
    const std::string edited = layout.substr(0, layout.find("YARD"));
    EXPECT_EQ(run_editor_line(&session, "w copy.dat"), EDITOR_COMMAND_DONE) << session.message;
    EXPECT_EQ(session.message, "wrote 3 records to copy.dat; still editing layout.dat, its changes unsaved");
    EXPECT_EQ(read_whole_file(folder / "copy.dat"), edited);
    EXPECT_EQ(read_whole_file(folder / "layout.dat"), layout);
    EXPECT_TRUE(session.modified);
    // The link's target does not exist, so a write that followed the link would create "elsewhere"
    // and be caught by the check further down.
    std::filesystem::create_symlink(folder / "elsewhere", folder / "link.dat");
    struct write_case {
        const char* line;
        editor_command_outcome outcome;
        const char* message; // its start
    };
    // The rows run in order on the same folder. Without "!" any file already there is refused, the
    // data file included; with "!" an ordinary file is overwritten, but the data file and a link
    // are still refused, each with its own reason.
    const std::vector<write_case> cases = {
        {"w copy.dat", EDITOR_COMMAND_REFUSED, "copy.dat is there already: :w! copy.dat writes over it"},
        {"w! copy.dat", EDITOR_COMMAND_DONE, "wrote 3 records to copy.dat"},
        {"w layout.dat", EDITOR_COMMAND_REFUSED, "layout.dat is there already"},
        {"w! layout.dat", EDITOR_COMMAND_REFUSED, "layout.dat cannot be written: it is the data file itself"},
        {"w! link.dat", EDITOR_COMMAND_REFUSED, "link.dat cannot be written: it is not a regular file"},
        {"w a.dat b.dat", EDITOR_COMMAND_REFUSED, "w: unexpected argument 'b.dat'"},
        {"q now", EDITOR_COMMAND_REFUSED, "q: unexpected argument 'now' (:w NAME writes a copy)"},
        {"wq copy.dat", EDITOR_COMMAND_REFUSED, "wq: unexpected argument 'copy.dat'"},
        {"saveas copy.dat", EDITOR_COMMAND_REFUSED,
         "copy.dat is there already: :saveas! copy.dat writes over it"},
        {"saveas", EDITOR_COMMAND_REFUSED, "saveas needs one file name: :saveas NAME"},
        {"saveas! layout.dat", EDITOR_COMMAND_REFUSED,
         "layout.dat cannot be written: it is the data file itself"},
        {"sav x.dat", EDITOR_COMMAND_REFUSED,
         "unknown command 'sav': set, add, remove, rename, delete, w, "
         "w NAME, w! NAME, saveas NAME, q, q!, wq"},
    };
    for (const write_case& c : cases) {
        EXPECT_EQ(run_editor_line(&session, c.line), c.outcome) << c.line << ": " << session.message;
        EXPECT_EQ(session.message.rfind(c.message, 0), 0U) << c.line << ": " << session.message;
    }
    EXPECT_EQ(read_whole_file(folder / "layout.dat"), layout);
    EXPECT_FALSE(std::filesystem::exists(folder / "elsewhere"));
    EXPECT_FALSE(std::filesystem::exists(folder / "a.dat"));
    EXPECT_TRUE(session.modified);
    // Neither the copy nor the forced write over it counts as saving the file being edited.
    EXPECT_EQ(run_editor_line(&session, "q"), EDITOR_COMMAND_REFUSED); // the changes are still unsaved
}

// :saveas writes the records to a new file and edits that one from then
// on: its lock taken, the file opened released as it was saved last.
TEST_F(CommandLineTest, SavingAsANameEditsTheNewFileFromThenOn)
{
    ASSERT_EQ(run_editor_line(&session, "delete YARD"), EDITOR_COMMAND_DONE);
    const std::string edited = layout.substr(0, layout.find("YARD"));
    ASSERT_EQ(run_editor_line(&session, "saveas copy.dat"), EDITOR_COMMAND_DONE) << session.message;
    EXPECT_EQ(session.message,
              "saved as copy.dat, which is edited now; layout.dat is left as it was saved last");
    EXPECT_EQ(read_whole_file(folder / "copy.dat"), edited);
    EXPECT_EQ(read_whole_file(folder / "layout.dat"), layout);
    EXPECT_FALSE(session.modified);
    EXPECT_EQ(run_editor_line(&session, "q"), EDITOR_COMMAND_QUIT); // nothing unsaved
    edit_session other{};
    open_outcome outcome{};
    // The lock holds even against a second session in the same process, so the test needs no other
    // program to see that saveas took it.
    EXPECT_FALSE(session_open(&other, "copy.dat", {}, &outcome));
    EXPECT_NE(describe_open("copy.dat", &outcome).find("in use by another run"), std::string::npos);
    ASSERT_TRUE(session_open(&other, "layout.dat")) << "the file left is held no longer";
    // Closed at once, so that this session does not keep layout.dat held for the rest of the test.
    session_close(&other);
    // An edit and a plain w after the saveas show which file the session now belongs to: copy.dat
    // begins with TRUNK, and layout.dat is still the text from the start.
    ASSERT_EQ(run_editor_line(&session, "rename MAIN TRUNK"), EDITOR_COMMAND_DONE) << session.message;
    ASSERT_EQ(run_editor_line(&session, "w"), EDITOR_COMMAND_DONE) << session.message;
    EXPECT_EQ(session.message, "saved copy.dat");
    EXPECT_EQ(read_whole_file(folder / "layout.dat"), layout);
    EXPECT_EQ(read_whole_file(folder / "copy.dat").rfind("TRUNK", 0), 0U);
    EXPECT_FALSE(std::filesystem::exists(folder / "copy.dat.bak"));
}

TEST_F(CommandLineTest, WithNoRecordLeftACommandWithoutANameIsRefused)
{
    ASSERT_EQ(run_editor_line(&session, "delete MAIN"), EDITOR_COMMAND_DONE) << session.message;
    ASSERT_EQ(run_editor_line(&session, "delete YARD"), EDITOR_COMMAND_DONE) << session.message;
    // One line for each way a name can be missing: a rename with only the new name, a delete with
    // nothing after it, and a set with only fields.
    for (const char* line : {"rename DEPOT", "delete", "set through_speed=20"}) {
        EXPECT_EQ(run_editor_line(&session, line), EDITOR_COMMAND_REFUSED) << line;
        // The verb runs up to the first blank, or to the end of the line where there is none, as
        // with "delete".
        std::string verb(line, std::strcspn(line, " "));
        EXPECT_EQ(session.message, verb + ": there is no record to act on") << line;
    }
    // Adding a block names the new one itself and needs no record under the cursor, so an empty
    // list can be filled again.
    EXPECT_EQ(run_editor_line(&session, "add SPUR length=120 unit=F through_signal=CTC through_speed=10"),
              EDITOR_COMMAND_DONE)
        << session.message;
}

TEST_F(CommandLineTest, TheUndoingOfAnAddIsTheRemovalOfWhatWasAdded)
{
    // Begins with a blank because it is appended straight after the block's name or the part's
    // side.
    const char* track = " length=300 unit=FEET through_signal=CTC through_speed=30";
    ASSERT_EQ(run_editor_line(&session, std::string("add SPUR") + track), EDITOR_COMMAND_DONE)
        << session.message;
    // The left side is the first: its part's undoing is still a part's removal, not the block's delete.
    ASSERT_EQ(run_editor_line(&session, std::string("add --part left") + track),
              EDITOR_COMMAND_DONE) // on SPUR
        << session.message;
    // The newest edit is undone first: the left part goes, then SPUR itself. The log must show
    // them in that order, as a remove with its --part and then a delete.
    ASSERT_TRUE(session_undo(&session));
    ASSERT_TRUE(session_undo(&session));
    std::string log = read_whole_file(folder / "edits.sh");
    EXPECT_NE(log.find("\nrailblocks remove -f layout.dat --part left -- SPUR\nrailblocks delete -f "
                       "layout.dat -- SPUR\n"),
              std::string::npos)
        << log;
}

// Opening a log must fail for any name where writing would harm the data file or its saves, or
// would end up somewhere other than a plain file. Each refusal has to give its reason on stderr
// and leave nothing behind.
TEST(EditorLog, IsNeverTheDataFileALinkOrAFifo)
{
    std::filesystem::path folder = make_temporary_folder("editor-log-");
    std::ofstream(folder / "layout.dat", std::ios::binary) << layout;
    std::filesystem::create_symlink(folder / "elsewhere", folder / "link.sh");
    // Opening a fifo for writing normally waits for a reader, so if the log were simply opened
    // this test would hang instead of failing.
    ASSERT_EQ(mkfifo((folder / "fifo").c_str(), 0600), 0);
    // Another name for the same file: comparing paths would not show it to be the data file.
    std::filesystem::create_hard_link(folder / "layout.dat", folder / "hard.dat");
    struct log_case {
        std::string name;
        const char* reason;
    };
    // A name a save of the data file could give its new file.
    auto temporary_of = [&](const char* data) {
        // The prefix is worked out from the real path of the data file, so the case follows
        // whatever names its saves use instead of repeating a fixed text.
        char prefix[32];
        file_temporary_prefix((folder / data).c_str(), prefix);
        return std::string(prefix) + "log.sh";
    };
    for (const log_case& c :
         std::vector<log_case>{{"layout.dat", "it is the data file itself"},
                               {"hard.dat", "it is the data file itself"},
                               {"link.sh", "it is a symbolic link"},
                               {"fifo", "it is not a regular file"},
                               {"missing/log.sh", "No such file or directory"},
                               {"layout.dat.bak", "where a save keeps the data file's backup"},
                               {"./../" + folder.filename().string() + "/layout.dat.bak",
                                "where a save keeps the data file's backup"},
                               {temporary_of("layout.dat"), "a name the data file's saves use"}}) {
        edit_session session{};
        ASSERT_TRUE(session_open(&session, (folder / "layout.dat").c_str()));
        // The reason is printed and not left in the session, so stderr is captured around this one
        // call.
        testing::internal::CaptureStderr();
        EXPECT_FALSE(session_open_log(&session, (folder / c.name).c_str())) << c.name;
        std::string said = testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find(c.reason), std::string::npos) << c.name << ": " << said;
        session_close(&session);
    }
    // A refused name must not have been created on the way to the refusal, neither through the
    // link nor as a backup or temporary file.
    EXPECT_FALSE(std::filesystem::exists(folder / "elsewhere"));
    EXPECT_FALSE(std::filesystem::exists(folder / "layout.dat.bak"));
    EXPECT_FALSE(std::filesystem::exists(folder / temporary_of("layout.dat")));
    EXPECT_EQ(read_whole_file(folder / "layout.dat"), layout);
    std::filesystem::remove_all(folder);
}

// A log replays in any locale and whatever the names: a data file and a
// block whose names begin with '-', and a name beyond ASCII, replayed under
// LANG=C, make the file the session saved.
TEST(EditorLog, ReplaysTheSessionWhateverTheNamesAndTheLocale)
{
    std::filesystem::path folder = make_temporary_folder("editor-log-");
    std::filesystem::current_path(folder);
    std::ofstream("-x.dat", std::ios::binary) << layout;
    // A second copy of the starting layout, kept for the replay because the session saves over
    // -x.dat.
    std::ofstream(folder / "start.dat", std::ios::binary) << layout;
    edit_session session{};
    ASSERT_TRUE(session_open(&session, "-x.dat"));
    ASSERT_TRUE(session_open_log(&session, "edits.sh"));
    // \xc9 is a single Latin-1 byte as typed here, while the log is expected to hold the same
    // letter in UTF-8, as \xc3\x89. The names beginning with '-' must be taken as names and not as
    // options.
    for (const char* line : {"rename YARD -F", "set -F through_speed=20", "rename MAIN \xc9ST",
                             "set \xc9ST --part left through_speed=30", "delete -F"}) {
        ASSERT_EQ(run_editor_line(&session, line), EDITOR_COMMAND_DONE) << line << ": " << session.message;
    }
    ASSERT_EQ(run_editor_line(&session, "w"), EDITOR_COMMAND_DONE) << session.message;
    session_close(&session);
    std::string log = read_whole_file(folder / "edits.sh");
    // The data file is written as ./-x.dat and the block's names come after "--", so neither can
    // be read as an option when the script runs.
    EXPECT_NE(log.find("railblocks rename -f ./-x.dat -- YARD -F\n"), std::string::npos) << log;
    EXPECT_NE(log.find("LC_ALL=C.UTF-8 railblocks rename -f ./-x.dat -- MAIN '\xc3\x89ST'\n"),
              std::string::npos)
        << log;
    // Three steps swap the files: the starting copy is parked under another name, the session's
    // result is kept as saved.dat, and the last rename puts the starting copy over -x.dat, the
    // name the log uses.
    std::filesystem::rename("start.dat", "-x.dat.replay");
    std::filesystem::copy_file("-x.dat", "saved.dat");
    std::filesystem::rename("-x.dat.replay", "-x.dat");
    // The script is started under LANG=C, so the name beyond ASCII depends on the LC_ALL=C.UTF-8
    // that the log puts in front of its command.
    std::string replay =
        "LANG=C LC_ALL= PATH=" + std::filesystem::path(RAILBLOCKS_BINARY).parent_path().string() +
        ":$PATH sh -e edits.sh";
    ASSERT_EQ(std::system(replay.c_str()), 0) << log;
    EXPECT_EQ(read_whole_file(folder / "-x.dat"), read_whole_file(folder / "saved.dat")) << log;
    std::filesystem::current_path(std::filesystem::temp_directory_path());
    std::filesystem::remove_all(folder);
}

// A line the disk will not take whole is taken off again: the log keeps
// its whole lines only, and the editor says it keeps no more.
TEST(EditorLog, ALineCutShortByAFullDiskIsTakenOff)
{
    std::filesystem::path folder = make_temporary_folder("editor-log-");
    std::ofstream(folder / "layout.dat", std::ios::binary) << layout;
    edit_session session{};
    ASSERT_TRUE(session_open(&session, (folder / "layout.dat").c_str()));
    ASSERT_TRUE(session_open_log(&session, (folder / "edits.sh").c_str()));
    ASSERT_EQ(run_editor_line(&session, "set YARD through_speed=20"), EDITOR_COMMAND_DONE);
    // The log after one edit is what must still be there, byte for byte, once the next line has
    // failed.
    std::string whole = read_whole_file(folder / "edits.sh");
    ASSERT_FALSE(whole.empty());
    // The disk full a few bytes on, as a file-size limit makes it (its signal ignored, as the program ignores
    // it).
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    rlimit small = before;
    // Only the soft limit is lowered, so it can be raised again afterwards. Ten bytes beyond the
    // present log are too few for the next command, so its line is written in part and then
    // refused.
    small.rlim_cur = whole.size() + 10;
    // SIGXFSZ ends the process by default. It has to be ignored before the limit is set, so that
    // the write returns an error instead.
    auto* old_handler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    // The edit is still made: a log that cannot be written does not stop the editing.
    EXPECT_EQ(run_editor_line(&session, "set YARD through_speed=25"), EDITOR_COMMAND_DONE);
    // The limit applies to every file the process writes, so it is lifted before anything else is
    // checked.
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, old_handler);
    EXPECT_EQ(read_whole_file(folder / "edits.sh"), whole);
    EXPECT_NE(session.message.find("cannot be written"), std::string::npos) << session.message;
    EXPECT_NE(session.message.find("kept to its last whole line"), std::string::npos) << session.message;
    // With the log dropped, later edits cannot be appended after the gap, where a replay would run
    // them without the missing one.
    EXPECT_EQ(session.log, nullptr);
    session_close(&session);
    std::filesystem::remove_all(folder);
}
