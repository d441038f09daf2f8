// Installation, loads and saves while allocations fail, made by a replaced
// nothrow operator new that fails the k-th allocation, once or from then
// on, and a replaced ordinary one that throws at the k-th.
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "commands/edit_commands.h"
#include "commands/file_commands.h"
#include "control/menu.h"
#include "datafile/datafile.h"
#include "datafile/line_format.h"
#include "datafile/usual_line.h"
#include "dialogue/file_messages.h"
#include "dialogue/file_question.h"
#include "menu/editing.h"
#include "services/exchange.h"
#include "support/console.h"
#include "support/folder.h"
#include "support/lists.h"
#include "support/memory_file.h"

namespace {
long allocations_left = -1; // -1: never fail
bool fail_from_then_on = false;
long throws_left = -1; // the same for the ordinary operator new, which throws
bool throw_from_then_on = false;
std::mutex counting; // a load's helper threads allocate too
} // namespace

// The ordinary operator new, from the C library's heap, throwing when told
// to; the operator delete that pairs with it.
void* operator new(std::size_t size)
{
    {
        std::lock_guard<std::mutex> hold(counting);
        if (throws_left == 0) {
            throws_left = throw_from_then_on ? 0 : -1;
            throw std::bad_alloc();
        }
        if (throws_left > 0) {
            --throws_left;
        }
    }
    void* memory = std::malloc(size > 0 ? size : 1);
    if (memory == nullptr) {
        throw std::bad_alloc();
    }
    return memory;
}

// GCC, once it inlines the replaced pair, takes a delete of what the new
// made for a mismatch.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void operator delete(void* memory) noexcept
{
    std::free(memory);
}

void operator delete(void* memory, std::size_t) noexcept
{
    std::free(memory);
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

// Counts a nothrow allocation; false for the one that is to fail.
static bool nothrow_allocation_allowed()
{
    std::lock_guard<std::mutex> hold(counting);
    if (allocations_left == 0) {
        if (!fail_from_then_on) {
            allocations_left = -1;
        }
        return false;
    }
    if (allocations_left > 0) {
        --allocations_left;
    }
    return true;
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    if (!nothrow_allocation_allowed()) {
        return nullptr;
    }
    try {
        return ::operator new(size); // pairs with the ordinary operator delete
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// The aligned one (large chunks of records) fails in the same count.
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    if (!nothrow_allocation_allowed()) {
        return nullptr;
    }
    try {
        return ::operator new(size, alignment); // pairs with the aligned operator delete
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

static void fail_allocation(long k, bool permanently)
{
    std::lock_guard<std::mutex> hold(counting);
    allocations_left = k - 1;
    fail_from_then_on = permanently;
}

static void throw_at_allocation(long k, bool permanently)
{
    std::lock_guard<std::mutex> hold(counting);
    throws_left = k - 1;
    throw_from_then_on = permanently;
}

static void stop_failing()
{
    std::lock_guard<std::mutex> hold(counting);
    allocations_left = -1;
    fail_from_then_on = false;
    throws_left = -1;
    throw_from_then_on = false;
}

static const std::string track = "150\nf\nc\n30\nn\nn\nn\nn\nn\n";
static const std::string oom = "\n\aError: out of memory.\n";
// In a dialogue the message stands until Enter is pressed.
static const std::string oom_paused = oom + "\nPlease press the Enter key to continue..\n";

// A data file of `count` records named R0, R1, ..., each `length_and_unit`
// after its name and the same 27 integers.
static std::string numbered_records(int count, const char* length_and_unit)
{
    std::string file;
    for (int i = 0; i < count; ++i) {
        // Appended piece by piece: g++ 12 at -O3 warns falsely (-Wrestrict) on "R" + std::to_string(i).
        file += 'R';
        file += std::to_string(i);
        file += length_and_unit;
        file += " 1 30 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\r\n";
    }
    return file;
}

TEST(AllocationFailure, InstallingABlockWithFourPartsSurvivesEveryFailure)
{
    test_pool pool;
    pool.largest = 1; // every record an allocation of its own
    const std::string answers = "b\n" + track + "y\ny\ny\ny\n" + track + track + track + track;
    const char* titles[] = {
        "Data entry to the Left Structure of\nB\n", "Data entry to the Right Structure of\nB\n",
        "Data entry to the Top Structure of\nB\n", "Data entry to the Bottom Structure of\nB\n"};
    for (bool permanently : {false, true}) {
        for (long k = 1; k <= 6; ++k) {
            SCOPED_TRACE("allocation " + std::to_string(k) + (permanently ? " and all after it" : " once"));
            block* first = make_list(&pool, {"OLD"});
            block* old = first;
            std::string rest;
            // Side s (left, right, top, bottom) is record allocation s + 2.
            auto failed = [&](int side) { return side + 2 == k || (permanently && side + 2 > k); };
            // A failed part takes an Enter for its pause in place of its answers.
            std::string script = "b\n" + track + "y\ny\ny\ny\n";
            for (int side = 0; side < 4; ++side) {
                script += failed(side) ? "\n" : track;
            }
            if (k == 1) {
                script = "\n" + answers;
            }
            fail_allocation(k, permanently);
            std::string output = converse(script + "after\n", [&] {
                first = install_block(first, &pool);
                stop_failing();
                rest = rest_of_input();
            });
            ASSERT_EQ(first, old);
            std::vector<std::string> names = list_names(first);
            if (k == 1) {
                // No block: nothing asked, the list as it was, all answers unread.
                EXPECT_EQ(output, oom_paused);
                EXPECT_EQ(names, std::vector<std::string>{"OLD"});
                EXPECT_EQ(rest, answers + "after\n");
                continue;
            }
            // The block is there with all four flags; parts k-1 and (when
            // permanently) all after it are missing and asked nothing.
            const block* b = first->next;
            ASSERT_NE(b, nullptr);
            EXPECT_EQ(b->left_part + b->right_part + b->top_part + b->bottom_part, 4);
            EXPECT_EQ(rest, "after\n");
            std::vector<int> made;
            for (int side = 0; side < 4; ++side) {
                if (!failed(side)) {
                    made.push_back(side);
                }
            }
            ASSERT_EQ(names.size(), 2 + made.size());
            const block* part = b->next;
            for (int side : made) {
                int back[4] = {part->right_part, part->left_part, part->bottom_part, part->top_part};
                EXPECT_EQ(back[side], 1) << "side " << side;
                EXPECT_EQ(part->left_part + part->right_part + part->top_part + part->bottom_part, 1);
                part = part->next;
            }
            std::string expected_screens;
            for (int side = 0; side < 4; ++side) {
                expected_screens += titles[side];
                if (failed(side)) {
                    expected_screens += oom_paused;
                } else {
                    expected_screens +=
                        "Length of block (100.0 to 10000.0): Unit of length (M = Meter or F = Feet): "
                        "CTC or ABS system for through track (C/A): Speed restriction on through "
                        "track (5 to 60 mph): \nCross track exists (Y/N): \nTurnout from left to top "
                        "exists (Y/N): \nTurnout from right to top exists (Y/N): \nTurnout from left "
                        "to bottom exists (Y/N): \nTurnout from right to bottom exists (Y/N): ";
                }
            }
            EXPECT_TRUE(output.size() >= expected_screens.size() &&
                        output.compare(output.size() - expected_screens.size(), std::string::npos,
                                       expected_screens) == 0)
                << output;
        }
    }
}

TEST(AllocationFailure, ALoadCutShortKeepsWhatItReadAndSaysSo)
{
    test_pool pool;
    pool.largest = 1; // every record an allocation of its own
    std::string file = numbered_records(5, " 100 FEET");
    block* first = nullptr;
    load_report report{};
    report.complete = 1;
    fail_allocation(5, false); // the load's own, then a record each
    std::string output = converse("", [&] { first = load_bytes(&pool, file, &report); });
    stop_failing();
    EXPECT_EQ(output, ""); // the load writes nothing: the caller tells the user
    EXPECT_EQ(report.complete, 0);
    EXPECT_EQ(report.read_error, 0);
    EXPECT_EQ(list_names(first), (std::vector<std::string>{"R0", "R1", "R2"}));
}

TEST(AllocationFailure, ALoadOfHandEditedLinesCutShortSaysSoToo)
{
    test_pool pool;
    pool.largest = 1;
    std::string file = numbered_records(5, " 100 FEET");
    for (char& c : file) {
        c = c == ' ' ? '\t' : c; // no line of the usual shape: each is read word by word
    }
    block* first = nullptr;
    load_report report{};
    report.complete = 1;
    fail_allocation(5, false); // the load's own, then a record each
    std::string output = converse("", [&] { first = load_bytes(&pool, file, &report); });
    stop_failing();
    EXPECT_EQ(report.complete, 0);
    EXPECT_EQ(list_names(first), (std::vector<std::string>{"R0", "R1", "R2"}));
}

TEST(AllocationFailure, ALargeLoadCutShortKeepsTheLinesBeforeInOrder)
{
    // Several read buffers, each read side by side where there are processors for it; the first
    // allocation is the load's own.
    const std::size_t count = 3 * sizeof(text_reader::buffer) / 64;
    std::string file = numbered_records(static_cast<int>(count), "   150.00 FEET");
    ASSERT_GT(file.size(), 2 * sizeof(text_reader::buffer));
    for (long k : {1L, 2L, 300L, 1500L}) {
        SCOPED_TRACE("allocation " + std::to_string(k) + " and all after it");
        test_pool pool;
        pool.largest = 1; // every record an allocation of its own
        block* first = nullptr;
        load_report report{};
        fail_allocation(k, true);
        std::string output = converse("", [&] { first = load_bytes(&pool, file, &report); });
        stop_failing();
        EXPECT_EQ(output, "");
        EXPECT_EQ(report.complete, 0);
        // Each record of the program's own thread is an allocation, each part a helper scans one more.
        std::vector<std::string> names = list_names(first);
        EXPECT_LT(names.size(), count);
        EXPECT_GE(names.size() + 1, static_cast<std::size_t>(k > 2 ? 100 : 1));
        for (std::size_t i = 0; i < names.size(); ++i) {
            ASSERT_EQ(names[i], "R" + std::to_string(i));
        }
    }
    // A file is read in stretches side by side, with room and records of each thread's own: whichever
    // of the load's allocations fails first, the records before it are kept in order and the load says
    // it was cut short, until one k is past them all.
    bool whole = false;
    for (long k = 1; !whole && k < 1000; ++k) {
        SCOPED_TRACE("a file, allocation " + std::to_string(k) + " and all after it");
        std::FILE* stream = open_bytes(file);
        ASSERT_NE(stream, nullptr);
        test_pool pool; // records in chunks, as the threads' own are: few allocations in all
        block* first = nullptr;
        load_report report{};
        fail_allocation(k, true);
        std::string output = converse("", [&] { first = load_blocks(stream, &pool, &report); });
        stop_failing();
        std::fclose(stream);
        EXPECT_EQ(output, "");
        whole = report.complete != 0;
        if (whole) {
            EXPECT_GT(k, 3);
            EXPECT_EQ(save_bytes(first), file);
            break;
        }
        // More records than list_names walks: each in order, linked both ways.
        std::size_t kept = 0;
        for (const block* record = first; record != nullptr; record = record->next, ++kept) {
            ASSERT_EQ(record->name, "R" + std::to_string(kept));
            ASSERT_EQ(record->next == nullptr || record->next->prev == record, true);
        }
        EXPECT_LT(kept, count);
    }
    EXPECT_TRUE(whole);
}

// The save formats its lines in pieces on helper threads where it has
// memory for them; without, it writes the lines not yet written itself.
// Whichever allocation fails, once or from then on, the bytes are the same.
TEST(AllocationFailure, ASaveWithoutMemoryForItsPiecesWritesEveryLine)
{
    // More pieces than the ring holds, so that a piece's first text can be made after others are
    // written, and the lines not yet written follow them.
    const int count = 64 * 1024;
    std::string file = numbered_records(count, "   150.00 FEET");
    test_pool pool;
    block* first = load_bytes(&pool, file);
    ASSERT_EQ(save_bytes(first), file);
    for (bool permanently : {false, true}) {
        for (long k : {1L, 2L, 3L, 4L, 5L, 6L, 8L, 10L, 15L, 20L, 30L, 50L, 80L, 120L, 200L, 300L}) {
            SCOPED_TRACE("allocation " + std::to_string(k) + (permanently ? " and all after it" : " once"));
            std::string saved = bytes_written([&](std::FILE* stream) {
                throw_at_allocation(k, permanently);
                write_blocks(stream, first);
                stop_failing();
            });
            ASSERT_EQ(saved.size(), file.size());
            ASSERT_TRUE(saved == file);
        }
    }
}

TEST(AllocationFailure, AnImportWithNoMemoryForItsRecordsGivesThemBackAndSaysSo)
{
    test_pool source;
    std::string csv = export_csv(load_bytes(&source, numbered_records(3, " 100 FEET")));
    for (long k = 1; k <= 3; ++k) {
        SCOPED_TRACE("allocation " + std::to_string(k));
        test_pool pool;
        pool.largest = 1; // every record an allocation of its own
        block stale{};
        block* first = &stale; // no list is left in it on a failure
        std::vector<std::string> faults;
        fail_allocation(k, false);
        bool sound =
            import_records(csv, import_format::CSV, field_reading::TYPED, "in.csv", &pool, &first, &faults);
        stop_failing();
        EXPECT_FALSE(sound);
        EXPECT_EQ(first, nullptr);
        EXPECT_EQ(faults, std::vector<std::string>{"out of memory"});
        // The records taken before the failure are back in the pool: the next import takes them again.
        EXPECT_EQ(pool.spare != nullptr, k > 1);
        ASSERT_TRUE(
            import_records(csv, import_format::CSV, field_reading::TYPED, "in.csv", &pool, &first, &faults));
        EXPECT_EQ(list_names(first), (std::vector<std::string>{"R0", "R1", "R2"}));
    }
}

class AllocationFailureRun : public TempFolder {};

TEST_F(AllocationFailureRun, AFileReadOnlyInPartIsNotSavedOver)
{
    // Ten records: the load's own allocation first, then the first eight
    // fill the run's first chunk, and the second chunk is the allocation
    // that fails.
    std::string contents = numbered_records(10, "   100.00 FEET");
    put_file("RAILDATA.DAT", contents);
    int status = -1;
    fail_allocation(3, false);
    std::string output = converse("\n\n4\nyes\n\n2\nr0\n4\ny\n\n4\nn\n", [&] { status = run_program(); });
    stop_failing();
    const std::string menu_text =
        "\n\n\n\n\t\t\t  Railroad Block Menu\n\t\t\t  ===================\n\n\t\t\t  1. Install Block.\n"
        "\t\t\t  2. Delete  Block.\n\t\t\t  3. Display Block.\n\t\t\t  4. Exit Program.\n\n\n\n"
        "\t\t  Enter the # of your choice and press Enter: ";
    const std::string save_question =
        "\n\t\t  Do you want to save the file ?\n           \t  ('Y' to save, any other key to exit): ";
    const std::string pause = "\nPlease press the Enter key to continue..\n";
    const std::string told = "\n\aError: The data file 'RAILDATA.DAT' was read only in part, for lack of "
                             "memory. Only the blocks read before are in memory, so the file will not be "
                             "saved over.\n" +
                             pause;
    const std::string refusal =
        "\n\aError: The data file 'RAILDATA.DAT' was only partly read, so it is left unchanged.\n" + pause;
    const std::string file_question =
        "\n\n\t\t\tEnter the name of a data file\n\t\t\t-----------------------------\n\n\n"
        "Please enter a file name, \nor press Return for default file: ";
    EXPECT_EQ(output, file_question + oom + told + menu_text + save_question + refusal + menu_text +
                          "Enter name of block to be deleted: " + menu_text + save_question + refusal +
                          menu_text + save_question);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(file("RAILDATA.DAT"), contents);
}

TEST_F(AllocationFailureRun, ACommandOnAFileReadOnlyInPartSaysSoAndWritesNothing)
{
    // Ten records: the second chunk of the load (the third allocation, after the load's own and the
    // first chunk) is the allocation that fails.
    put_file("RAILDATA.DAT", numbered_records(10, "   100.00 FEET"));
    for (const auto& [name, command] : std::vector<std::pair<const char*, std::function<int()>>>{
             {"list", [] { return list_command("RAILDATA.DAT"); }},
             {"check", [] { return check_command("RAILDATA.DAT"); }},
             {"export", [] { return export_command("RAILDATA.DAT", import_format::CSV); }},
         }) {
        fail_allocation(3, false);
        testing::internal::CaptureStderr();
        testing::internal::CaptureStdout();
        int status = command();
        std::string written = testing::internal::GetCapturedStdout();
        std::string said = testing::internal::GetCapturedStderr();
        stop_failing();
        EXPECT_EQ(status, 2) << name;
        EXPECT_EQ(said, "railblocks: RAILDATA.DAT could not be read in full: out of memory\n") << name;
        EXPECT_EQ(written, "") << name;
    }
}

TEST_F(AllocationFailureRun, AnEditCommandWithNoMemoryForItsRecordsLeavesTheFileAsItWas)
{
    // Eight records fill the load's first chunk (after the load's own allocation): the new block
    // needs a second, the allocation that fails.
    std::string contents = numbered_records(8, "   100.00 FEET");
    put_file("RAILDATA.DAT", contents);
    std::vector<field_value> given = {
        {"length", "150"}, {"unit", "FEET"}, {"through_signal", "CTC"}, {"through_speed", "30"}};
    fail_allocation(3, false);
    testing::internal::CaptureStderr();
    int status = edit_command("RAILDATA.DAT", false,
                              [&](const block* first) { return plan_add_block(first, "spur", given); });
    std::string said = testing::internal::GetCapturedStderr();
    stop_failing();
    EXPECT_EQ(status, 2);
    EXPECT_EQ(said, "railblocks: out of memory; RAILDATA.DAT is left as it was\n");
    EXPECT_EQ(file("RAILDATA.DAT"), contents);
}
