// The editor's model without a terminal: after every edit, undo and redo,
// the roles it keeps (spliced where an edit allows it) are those the
// relation gives the whole list afresh, on sound and on odd layouts.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "services/check.h"
#include "session/session.h"
#include "support/environment.h"
#include "support/folder.h"
#include "support/lists.h"
#include "support/memory_file.h"

namespace {

const std::string zeros20 = " 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\r\n";
const std::string main_with_parts = "MAIN  1234.50 FEET 1 40 0 1 0 0 1" + zeros20 +
                                    "MAIN   500.00 METER 0 25 3 0 1 0 0" + zeros20 +
                                    "MAIN   500.00 METER 0 25 3 0 0 1 0" + zeros20;
const std::string yard = "YARD   150.00 FEET 0 15 3 0 0 0 0" + zeros20;
// A part standing apart from its block, a flag without its part, a second block of a name.
const std::string odd = "SPUR   150.00 FEET 0 15 3 1 0 0 0" + zeros20 + yard +
                        "SPUR   300.00 FEET 1 30 0 0 1 0 0" + zeros20 + "WEST   150.00 FEET 0 15 3 0 1 0 0" +
                        zeros20 + "YARD   120.00 FEET 0 15 3 0 0 0 0" + zeros20;

void expect_roles_as_made_afresh(const edit_session& session, const std::string& step)
{
    std::vector<record_role> fresh = roles_of(session.file.list);
    ASSERT_EQ(index_count(session.index), static_cast<long>(fresh.size())) << step;
    for (std::size_t k = 0; k < fresh.size(); ++k) {
        record_role kept = index_role(session.index, static_cast<long>(k));
        EXPECT_EQ(kept.record, fresh[k].record) << step << ", record " << k;
        EXPECT_EQ(kept.side, fresh[k].side) << step << ", record " << k;
        EXPECT_EQ(kept.owner, fresh[k].owner) << step << ", record " << k;
        EXPECT_EQ(kept.missing_side, fresh[k].missing_side) << step << ", record " << k;
        EXPECT_EQ(kept.owner_index, fresh[k].owner_index) << step << ", record " << k;
        for (int side = 0; side < SIDE_COUNT; ++side) {
            EXPECT_EQ(kept.parts[side], fresh[k].parts[side])
                << step << ", record " << k << ", side " << side;
        }
    }
}

} // namespace

TEST(EditorSession, TheRolesKeptAfterEveryEditAreThoseOfTheWholeList)
{
    using planner = std::function<edit_plan(const edit_session&)>;
    const std::vector<std::pair<const char*, planner>> steps = {
        {"a block's speed",
         [](const edit_session& s) {
             return plan_set(s.file.list, "main", -1, values({"through_speed=45"}), &s.index);
         }},
        {"a part's speed",
         [](const edit_session& s) {
             return plan_set(s.file.list, "main", 0, values({"through_speed=20"}), &s.index);
         }},
        {"a part added between two",
         [](const edit_session& s) {
             return plan_add_part(
                 s.file.list, "main", 2,
                 values({"length=300", "unit=FEET", "through_signal=CTC", "through_speed=30"}), &s.index);
         }},
        {"a part removed",
         [](const edit_session& s) { return plan_remove_part(s.file.list, "main", 0, &s.index); }},
        {"a rename",
         [](const edit_session& s) { return plan_rename(s.file.list, "main", "trunk", &s.index); }},
        {"a block added",
         [](const edit_session& s) {
             return plan_add_block(
                 s.file.list, "depot",
                 values({"length=120", "unit=FEET", "through_signal=CTC", "through_speed=5"}), &s.index);
         }},
        {"a part of the new block",
         [](const edit_session& s) {
             return plan_add_part(
                 s.file.list, "depot", 1,
                 values({"length=120", "unit=FEET", "through_signal=CTC", "through_speed=5"}), &s.index);
         }},
        {"a set of a block whose part stands apart",
         [](const edit_session& s) {
             return plan_set(s.file.list, "spur", -1, values({"through_speed=20"}), &s.index);
         }},
        {"a set of a record that looks like a part of no block",
         [](const edit_session& s) {
             return plan_set(s.file.list, "west", -1, values({"through_speed=25"}), &s.index);
         }},
        {"a rename onto an odd name",
         [](const edit_session& s) { return plan_rename(s.file.list, "yard", "east", &s.index); }},
        {"a delete of a name used twice",
         [](const edit_session& s) { return plan_delete(s.file.list, "spur", &s.index); }},
        {"a delete", [](const edit_session& s) { return plan_delete(s.file.list, "trunk", &s.index); }},
    };
    for (const std::string& layout : {main_with_parts + yard, odd + main_with_parts, main_with_parts + odd}) {
        std::filesystem::path folder = make_temporary_folder("editor-session-");
        std::string path = (folder / "layout.dat").string();
        std::ofstream(path, std::ios::binary) << layout;
        edit_session session{};
        ASSERT_TRUE(session_open(&session, path.c_str()));
        for (const auto& [name, plan] : steps) {
            edit_plan planned = plan(session);
            if (!planned.done) {
                continue; // a step the layout has no block for
            }
            ASSERT_TRUE(session_make(&session, planned)) << name << ": " << session.message;
            expect_roles_as_made_afresh(session, name);
        }
        while (session_undo(&session)) {
            expect_roles_as_made_afresh(session, "an undo");
        }
        while (session_redo(&session)) {
            expect_roles_as_made_afresh(session, "a redo");
        }
        session_close(&session);
        std::filesystem::remove_all(folder);
    }
}

// The records checked in memory, unsaved edits and all, show the problems
// `check` then finds in the saved file, on the lines they are saved on: on
// a sound layout and on odd ones (a part apart from its block, a flag
// without its part, second blocks of a name, a lower-case name, values
// outside the rules, the last field's too, a line of too few fields, blank
// lines the save drops).
TEST(EditorSession, TheRecordsCheckedInMemoryShowWhatCheckFindsOnceSaved)
{
    const std::string short_line = "SHORT   150.00 FEET 0 15 3\r\n";
    const std::string odd_values =
        "lower   150.00 FEET 1 99 2 0 0 0 0" + zeros20 + "\r\n" +
        "WIDE   150.00 INCH 0 15 3 0 0 0 0 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\r\n" +
        "LAST   150.00 FEET 0 15 3 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 1 1 99 0\r\n";
    using step = std::function<edit_plan(const edit_session&)>;
    const std::vector<step> steps = {
        [](const edit_session& s) { return plan_set(s.file.list, "yard", -1, values({"through_speed=45"})); },
        [](const edit_session& s) { return plan_delete(s.file.list, "spur"); },
        [](const edit_session& s) {
            return plan_add_block(
                s.file.list, "NEW",
                values({"length=10", "unit=FEET", "through_signal=CTC", "through_speed=30"}));
        },
        [](const edit_session& s) { return plan_remove_part(s.file.list, "main", 2); },
        [](const edit_session& s) { return plan_rename(s.file.list, "west", "EAST"); },
    };
    for (const std::string& layout :
         {main_with_parts + yard, odd + main_with_parts, short_line + odd_values + odd,
          main_with_parts + "\r\n" + odd + "\r\n"}) {
        std::filesystem::path folder = make_temporary_folder("editor-session-");
        std::string path = (folder / "layout.dat").string();
        std::ofstream(path, std::ios::binary) << layout;
        edit_session session{};
        ASSERT_TRUE(session_open(&session, path.c_str()));
        for (std::size_t k = 0; k <= steps.size(); ++k) {
            std::vector<file_problem> in_memory = session_check(&session);
            ASSERT_TRUE(session_save(&session)) << session.message;
            std::vector<file_problem> saved;
            long lines = 0;
            ASSERT_TRUE(check_file(path.c_str(), &saved, &lines));
            ASSERT_EQ(in_memory.size(), saved.size()) << layout << " after " << k << " edits";
            for (std::size_t p = 0; p < saved.size(); ++p) {
                EXPECT_EQ(in_memory[p].line, saved[p].line) << saved[p].message;
                EXPECT_EQ(in_memory[p].message, saved[p].message);
            }
            if (k < steps.size()) {
                edit_plan planned = steps[k](session);
                if (planned.done) {
                    ASSERT_TRUE(session_make(&session, planned)) << session.message;
                }
            }
        }
        session_close(&session);
        std::filesystem::remove_all(folder);
    }
}

TEST(EditorSession, UndoRedoCursorAndFindKeepTheirPromises)
{
    std::filesystem::path folder = make_temporary_folder("editor-session-");
    std::string path = (folder / "layout.dat").string();
    std::ofstream(path, std::ios::binary) << main_with_parts + yard;
    edit_session session{};
    ASSERT_TRUE(session_open(&session, path.c_str()));
    EXPECT_FALSE(session.modified);
    // A new edit after an undo clears what could be redone.
    ASSERT_TRUE(
        session_make(&session, plan_set(session.file.list, "yard", -1, values({"through_speed=20"}))));
    EXPECT_TRUE(session.modified);
    ASSERT_TRUE(session_undo(&session));
    ASSERT_TRUE(
        session_make(&session, plan_set(session.file.list, "yard", -1, values({"through_speed=30"}))));
    EXPECT_FALSE(session_redo(&session));
    EXPECT_EQ(session.message, "nothing to redo");
    // Undoing back to the records as loaded leaves nothing unsaved; a redo does again.
    ASSERT_TRUE(session_undo(&session));
    EXPECT_FALSE(session.modified);
    ASSERT_TRUE(session_redo(&session));
    EXPECT_TRUE(session.modified);
    EXPECT_FALSE(session_redo(&session)); // each undone edit is redone once
    EXPECT_EQ(session.message, "nothing to redo");
    ASSERT_TRUE(session_save(&session)) << session.message;
    EXPECT_FALSE(session.modified);
    ASSERT_TRUE(session_undo(&session));
    EXPECT_TRUE(session.modified); // the file now holds the edit undone here
    ASSERT_TRUE(session_redo(&session));
    EXPECT_FALSE(session.modified);
    // A new edit after undoing past the save leaves the saved records out of reach.
    ASSERT_TRUE(session_undo(&session));
    ASSERT_TRUE(
        session_make(&session, plan_set(session.file.list, "yard", -1, values({"through_speed=35"}))));
    ASSERT_TRUE(session_undo(&session));
    EXPECT_TRUE(session.modified);
    // The cursor stays on a record.
    session_move_to(&session, 99);
    EXPECT_EQ(session.cursor, session_records(&session) - 1);
    session_move_to(&session, -5);
    EXPECT_EQ(session.cursor, 0);
    // A search finds the next block whose name matches after the cursor, wrapping round, and the one under
    // it when it is the only one; never its own parts, which carry its name.
    EXPECT_TRUE(session_find(&session, "mai"));
    EXPECT_EQ(session.cursor, 0);
    session_move_to(&session, 1);
    EXPECT_TRUE(session_find(&session, "mai"));
    EXPECT_EQ(session.cursor, 0);
    EXPECT_TRUE(session_find(&session, "yard", true));
    EXPECT_EQ(session.cursor, 3);
    session_move_to(&session, 3);
    EXPECT_TRUE(session_find(&session, "yard"));
    EXPECT_EQ(session.cursor, 3);
    EXPECT_TRUE(session_find(&session, "yard"));
    EXPECT_EQ(session.cursor, 3);
    EXPECT_FALSE(session_find(&session, "spur"));
    // A part is edited as its block's: by the block's name and place.
    session_move_to(&session, 2);
    cursor_target at{};
    ASSERT_TRUE(session_target(&session, &at));
    EXPECT_EQ(at.name, "MAIN");
    EXPECT_EQ(at.place, 0);
    EXPECT_EQ(at.side, SIDE_BOTTOM);
    EXPECT_EQ(at.record, index_role(session.index, 2).record);
    session_close(&session);
    std::filesystem::remove_all(folder);
}

TEST(EditorSession, AFolderIsNoDataFile)
{
    std::filesystem::path folder = make_temporary_folder("editor-session-");
    edit_session session{};
    open_outcome outcome{};
    testing::internal::CaptureStderr();
    EXPECT_FALSE(session_open(&session, folder.string().c_str(), {}, &outcome));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), ""); // a front end says it its own way
    EXPECT_EQ(outcome.fault, open_fault::NOT_OPENED);
    EXPECT_NE(describe_open(folder.string().c_str(), &outcome).find("cannot be read"), std::string::npos);
    std::filesystem::remove_all(folder);
}

TEST(EditorSession, UndoAndRedoSayWhatTheyChanged)
{
    std::filesystem::path folder = make_temporary_folder("editor-session-");
    std::string path = (folder / "layout.dat").string();
    std::ofstream(path, std::ios::binary) << main_with_parts + yard;
    edit_session session{};
    ASSERT_TRUE(session_open(&session, path.c_str()));
    const std::vector<std::string> track = {"length=300", "unit=FEET", "through_signal=CTC",
                                            "through_speed=30"};
    const std::vector<std::pair<edit_plan, std::string>> cases = {
        {plan_set(session.file.list, "yard", -1, values({"through_speed=20"})), "the change to YARD"},
        {plan_rename(session.file.list, "main", "trunk"), "the rename of MAIN to TRUNK"},
        {plan_add_block(session.file.list, "spur", values(track)), "the new block SPUR"},
        {plan_add_part(session.file.list, "yard", SIDE_LEFT, values(track)), "the part added to YARD"},
        {plan_remove_part(session.file.list, "main", SIDE_LEFT), "the part removed from MAIN"},
        {plan_delete(session.file.list, "yard"), "the delete of YARD"},
    };
    for (const auto& [plan, words] : cases) {
        ASSERT_TRUE(session_make(&session, plan)) << words << ": " << session.message;
        ASSERT_TRUE(session_undo(&session));
        EXPECT_EQ(session.message, "undone: " + words);
        ASSERT_TRUE(session_redo(&session));
        EXPECT_EQ(session.message, "redone: " + words);
        ASSERT_TRUE(session_undo(&session));
    }
    EXPECT_FALSE(session.modified);
    // A refused plan changes nothing and says why.
    EXPECT_FALSE(
        session_make(&session, plan_set(session.file.list, "yard", -1, values({"through_speed=99"}))));
    EXPECT_EQ(session.message, "through_speed: '99' is outside 5 to 60");
    EXPECT_FALSE(session.modified);
    EXPECT_TRUE(session.undo.empty());
    session_close(&session);
    std::filesystem::remove_all(folder);
}

TEST(EditorSession, ASessionHoldsItsFileUntilClosedAndATakenRecoveryStartsAFreshHistory)
{
    std::filesystem::path folder = make_temporary_folder("editor-session-");
    std::string path = (folder / "layout.dat").string();
    std::ofstream(path, std::ios::binary) << main_with_parts + yard;
    edit_session session{};
    ASSERT_TRUE(session_open(&session, path.c_str()));
    edit_session second{};
    open_outcome outcome{};
    EXPECT_FALSE(session_open(&second, path.c_str(), {}, &outcome));
    EXPECT_NE(describe_open(path.c_str(), &outcome).find("in use by another run"), std::string::npos);
    // Unsaved work kept as a hang-up keeps it, then taken by the same session: nothing to undo or redo.
    ASSERT_TRUE(
        session_make(&session, plan_set(session.file.list, "yard", -1, values({"through_speed=20"}))));
    std::filesystem::path recovery = folder / "kept.recover";
    recovery_place place{};
    std::snprintf(place.folder, sizeof place.folder, "%s", folder.string().c_str());
    std::snprintf(place.name, sizeof place.name, "%s", recovery.string().c_str());
    file_failure failure{};
    ASSERT_TRUE(write_recovery(&place, session.file.list, &failure)) << failure.reason;
    // An edit to undo and one to redo, both gone once the recovery is taken.
    ASSERT_TRUE(
        session_make(&session, plan_set(session.file.list, "yard", -1, values({"through_speed=25"}))));
    ASSERT_TRUE(session_undo(&session));
    ASSERT_EQ(session.undo.size(), 1U);
    ASSERT_EQ(session.redo.size(), 1U);
    ASSERT_TRUE(session_take_recovery(&session, recovery.string()));
    EXPECT_EQ(session.message, "the recovered blocks are unsaved changes now"); // read whole: no more said
    EXPECT_TRUE(session.modified);
    EXPECT_FALSE(session_undo(&session));
    EXPECT_FALSE(session_redo(&session));
    EXPECT_EQ(session.message, "nothing to redo");
    // A recovery with a line it could not read is taken with a word about that line.
    ASSERT_TRUE(write_recovery(&place, session.file.list, &failure)) << failure.reason;
    std::ofstream(recovery, std::ios::binary | std::ios::app) << "a line of words no record has\r\n";
    ASSERT_TRUE(session_take_recovery(&session, recovery.string()));
    EXPECT_NE(session.message.find("the recovered blocks are unsaved changes now; 1 line could not be read"),
              std::string::npos)
        << session.message;
    // Given up, a recovery read in part stays, the one copy of its lost line; one read whole goes.
    session_discard(&session);
    EXPECT_TRUE(std::filesystem::exists(recovery));
    ASSERT_TRUE(write_recovery(&place, session.file.list, &failure)) << failure.reason;
    ASSERT_TRUE(session_take_recovery(&session, recovery.string()));
    session_discard(&session);
    EXPECT_FALSE(std::filesystem::exists(recovery));
    session_close(&session);
    // Closed: the file is free for the next run.
    ASSERT_TRUE(session_open(&second, path.c_str()));
    session_close(&second);
    std::filesystem::remove_all(folder);
}

// A hand-edited file (a line the load could not read) is kept as .bak at
// the session's first save; a second save of the same session keeps that
// backup, the file as it was loaded, rather than the first save's output.
TEST(EditorSession, EverySaveOfASessionKeepsTheFileAsLoadedAsTheBackup)
{
    std::filesystem::path folder = make_temporary_folder("editor-session-");
    std::string path = (folder / "layout.dat").string();
    const std::string original = main_with_parts + "a line of words no record has\r\n" + yard;
    std::ofstream(path, std::ios::binary) << original;
    edit_session session{};
    ASSERT_TRUE(session_open(&session, path.c_str()));
    for (const char* speed : {"through_speed=20", "through_speed=25"}) {
        ASSERT_TRUE(session_make(&session, plan_set(session.file.list, "yard", -1, values({speed}))));
        ASSERT_TRUE(session_save(&session)) << session.message;
        EXPECT_EQ(read_whole_file(folder / "layout.dat.bak"), original) << speed;
    }
    EXPECT_EQ(session.message, "saved " + path); // the second save keeps no backup of its own
    EXPECT_NE(read_whole_file(folder / "layout.dat").find("YARD   150.00 FEET 0 25 3"), std::string::npos);
    session_close(&session);
    std::filesystem::remove_all(folder);
}

#if !defined(_WIN32) // hard links as POSIX has them
// Every front end says how a save went in the same words: the backup kept,
// the other names of a hard-linked file, and why a save was refused.
TEST(EditorSession, ASaveSaysWhatItKeptAndWhyItFailed)
{
    std::filesystem::path folder = make_temporary_folder("editor-session-");
    std::string path = (folder / "layout.dat").string();
    std::ofstream(path, std::ios::binary) << main_with_parts + "a line of words no record has\r\n" + yard;
    std::filesystem::create_hard_link(path, folder / "other.dat");
    edit_session session{};
    ASSERT_TRUE(session_open(&session, path.c_str()));
    ASSERT_TRUE(
        session_make(&session, plan_set(session.file.list, "yard", -1, values({"through_speed=20"}))));
    save_outcome outcome{};
    ASSERT_TRUE(session_save(&session, &outcome)) << session.message;
    EXPECT_EQ(session.message, "saved " + path + "; the old contents of " + path + " are kept as " + path +
                                   ".bak; " + path +
                                   " has other names (hard links), which keep its old contents");
    EXPECT_TRUE(outcome.backup_kept);
    EXPECT_EQ(outcome.other_names, 1U);
    session_close(&session);

    std::filesystem::remove(folder / "other.dat");
    std::filesystem::remove(folder / "layout.dat.bak");
    // Another program's version of the file, written while the session holds it, and then none at all.
    ASSERT_TRUE(session_open(&session, path.c_str()));
    ASSERT_TRUE(
        session_make(&session, plan_set(session.file.list, "yard", -1, values({"through_speed=30"}))));
    std::ofstream(path, std::ios::binary | std::ios::app) << yard;
    ASSERT_TRUE(session_save(&session)) << session.message;
    EXPECT_EQ(session.message, "saved " + path + "; another program changed " + path +
                                   " while it was open; its version is kept as " + path + ".bak");
    std::filesystem::remove(path);
    ASSERT_TRUE(
        session_make(&session, plan_set(session.file.list, "yard", -1, values({"through_speed=35"}))));
    ASSERT_TRUE(session_save(&session)) << session.message;
    EXPECT_EQ(session.message, "saved " + path + "; another program removed " + path +
                                   " while it was open; the records are saved under its name");
    session_close(&session);
    std::filesystem::remove(folder / "layout.dat.bak");

    ASSERT_TRUE(session_open(&session, path.c_str()));
    ASSERT_TRUE(
        session_make(&session, plan_set(session.file.list, "yard", -1, values({"through_speed=25"}))));
    // The folder gone from under the session (moved away), for every user, root too.
    std::filesystem::path away = folder.string() + "-away";
    std::filesystem::rename(folder, away);
    EXPECT_FALSE(session_save(&session, &outcome));
    std::filesystem::rename(away, folder);
    EXPECT_EQ(session.message.rfind(path + " could not be saved: no new file can be made in the folder '", 0),
              0U)
        << session.message;
    EXPECT_NE(session.message.find("; it is left as it was"), std::string::npos) << session.message;
    EXPECT_TRUE(session.modified);
    session_close(&session);
    std::filesystem::remove_all(folder);
}
#endif

#if !defined(_WIN32) // the state folder as XDG_STATE_HOME names it
// Where no unsaved work could be kept, the session says so as it opens,
// before any work is at stake.
TEST(EditorSession, SaysAtTheStartWhenNoUnsavedWorkCanBeKept)
{
    std::filesystem::path folder = make_temporary_folder("editor-session-");
    std::string path = (folder / "layout.dat").string();
    std::ofstream(path, std::ios::binary) << main_with_parts + yard;
    std::ofstream(folder / "state", std::ios::binary) << "a file, not a folder";
    variable_as state("XDG_STATE_HOME", (folder / "state").string());
    edit_session session{};
    ASSERT_TRUE(session_open(&session, path.c_str()));
    EXPECT_EQ(session.message, "warning: no unsaved work can be kept in " +
                                   (folder / "state" / "railblocks").string() + ": Not a directory");
    session_close(&session);
    std::filesystem::remove(folder / "state");
    std::filesystem::create_directory(folder / "state");
    ASSERT_TRUE(session_open(&session, path.c_str()));
    EXPECT_EQ(session.message, "");
    session_close(&session);
    std::filesystem::remove_all(folder);
}
#endif
