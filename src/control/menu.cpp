#include "control/menu.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "blocks/block.h"
#include "datafile/datafile.h"
#include "datafile/file_words.h"
#include "dialogue/file_messages.h"
#include "dialogue/file_question.h"
#include "dialogue/prompt.h"
#include "dialogue/recovery_offer.h"
#include "menu/display.h"
#include "menu/editing.h"
#include "platform/console.h"
#include "platform/terminal.h"
#include "recovery/recovery.h"
#include "screen/screen.h"
#include "services/common.h"

std::int16_t main_menu()
{
    char line[LINE_SIZE];
    clear_screen();
    std::fputs("\n\n\n\n\t\t\t  Railroad Block Menu\n\t\t\t  ===================\n\n"
               "\t\t\t  1. Install Block.\n\t\t\t  2. Delete  Block.\n\t\t\t  3. Display Block.\n"
               "\t\t\t  4. Exit Program.\n\n\n\n\t\t  Enter the # of your choice and press Enter: ",
               stdout);
    read_line(line);
    return text_to_int(line);
}

// Everything a run holds between start-up and the end.
struct run_state {
    char name[FILE_PATH_SIZE];
    data_file file;
    block* list;
    block_pool pool;               // where the list's records come from
    bool changed;                  // blocks were installed or deleted since the load
    recovery_place recovery;       // where unsaved work would go
    bool recovery_placed;          // `recovery` could be found
    file_failure recovery_failure; // else why not
    char taken[FILE_PATH_SIZE];    // the recovery taken, removed once the blocks are saved
    bool taken_whole;              // it was read in full: removed too when the blocks are given up
};

// Asks for the data file until one opens.  Returns false when input ended.
static bool choose_data_file(run_state* run)
{
    for (;;) {
        if (ask_file_name(run->name) == nullptr) {
            return false;
        }
        if (open_data_file(run->name, &run->file) != nullptr) {
            return true;
        }
        if (input_ended() != 0) {
            return false;
        }
    }
}

// Ended by a signal with work not saved: the work goes to the recovery
// file, never over the data file.
// Keeps unsaved work when a signal ends the run, or when `terminal_lost`
// (its terminal gone with no signal heeded, as under nohup).
static void keep_unsaved_work(run_state* run, bool terminal_lost)
{
    if ((console_caught_ending() == 0 && !terminal_lost) || !run->changed || run->file.stream == nullptr) {
        return;
    }
    if (!run->recovery_placed || !write_recovery(&run->recovery, run->list, &run->recovery_failure)) {
        tell(recovery_failure_text(&run->recovery, &run->recovery_failure));
    }
}

static void end_run(run_state* run, bool terminal_lost = false)
{
    keep_unsaved_work(run, terminal_lost);
    free_pool(&run->pool);
    run->list = nullptr;
    if (run->file.stream != nullptr) {
        std::fclose(run->file.stream); // releases the run's lock
        run->file.stream = nullptr;
    }
}

// How the save question ended the run.
enum exit_answer : unsigned char { STAY = 0, DONE = 1, LOST_OUTPUT = 2 };

// Asks the save question and saves when told to.  Returns DONE when the run
// is over, STAY when a save could not be made and the menu comes back, and
// LOST_OUTPUT when standard output can no longer be written.
static exit_answer exit_program(run_state* run)
{
    std::fputs(
        "\n\t\t  Do you want to save the file ?\n           \t  ('Y' to save, any other key to exit): ",
        stdout);
    if (flush_output() == 0) {
        return LOST_OUTPUT;
    }
    int answer = console_read_char();
    if (answer != 'Y' && answer != 'y') {
        // A key given gives the blocks up; a recovery read only in part stays, the one copy of the rest.
        if (run->taken_whole && answer != EOF) {
            remove_recovery(run->taken);
        }
        return DONE;
    }
    skip_rest_of_line(); // the answer's line must not reach the pause or the menu
    if (save_blocks(run->name, &run->file, run->list) == 0) {
        wait_for_enter();
        return STAY;
    }
    run->changed = false;
    remove_recovery(run->taken);
    return DONE;
}

// Offers the records an earlier run kept when it was ended before it saved.
static void take_recovery(run_state* run)
{
    recovery_taken offered{};
    offer_recovery(&run->recovery, &offered);
    if (!offered.taken) {
        return;
    }
    free_pool(&run->pool);
    run->pool = offered.pool;
    run->list = offered.list;
    run->changed = true;
    run->file.keep_backup = true; // the data file as it stands is kept as .bak at the save
    std::snprintf(run->taken, sizeof run->taken, "%s", offered.name);
    run->taken_whole = offered.whole;
}

// Loads the open data file and carries out menu choices until the end.
static int run_menu(run_state* run_pointer)
{
    run_state& run = *run_pointer;
    console_catch_endings(true);
    run.list = load_blocks(run.file.stream, &run.pool, &run.file.loaded);
    tell_load_problems(run.name, &run.file.loaded);
    // Named from the file opened: a link at its name may point elsewhere by the end.
    const char* opened = run.file.state.target[0] != '\0' ? run.file.state.target : disk_name(run.name);
    run.recovery_placed =
        recovery_place_of(opened, &run.file.state.identity, &run.recovery, &run.recovery_failure);
    if (!run.recovery_placed) {
        tell(recovery_unplaced_text(&run.recovery, &run.recovery_failure));
    }
    if (run.recovery_placed && run.file.loaded.complete != 0 && input_ended() == 0) {
        take_recovery(&run);
    }
    for (;;) {
        if (input_ended() != 0) {
            end_run(&run, console_input_gone());
            return 1;
        }
        std::int16_t choice = main_menu();
        if (input_ended() != 0 && (choice < 1 || choice > 4)) {
            end_run(&run, console_input_gone());
            return 1;
        }
        if (choice == 1 || choice == 2) {
            long before = count_records(run.list);
            run.list = choice == 1 ? install_block(run.list, &run.pool) : delete_block(run.list, &run.pool);
            run.changed = run.changed || count_records(run.list) != before;
        } else if (choice == 3) {
            display_block(run.list);
        } else if (choice == 4) {
            exit_answer answer = exit_program(&run);
            if (answer != STAY) {
                // A terminal gone at the question is no answer to it: the work is kept.
                end_run(&run, console_input_gone());
                return answer == DONE ? 0 : 1;
            }
        } else {
            std::fputs("\n\aError: Please enter a correct number.\n", stdout);
            wait_for_enter();
        }
    }
}

// A run ended by a signal ends as that signal ends a program, once its
// unsaved work is kept.
static int end_as_told(int status)
{
    int caught = console_caught_ending();
    if (caught != 0) {
        video_finish();
        console_end_by(caught);
    }
    return status;
}

int run_program()
{
    run_state run{};
    if (!choose_data_file(&run)) {
        return 1;
    }
    return end_as_told(run_menu(&run));
}

int run_program_on(const char* path)
{
    run_state run{};
    if (std::strlen(path) >= sizeof run.name) {
        std::fputs("railblocks: the data file's name is too long\n", stderr);
        return 2;
    }
    std::strcpy(run.name, path);
    file_failure failure{};
    if (open_data_file_quietly(disk_name(run.name), true, &run.file, &failure) == nullptr) {
        std::fputs("railblocks: '", stderr);
        put_shown_on(stderr, disk_name(run.name));
        std::fprintf(stderr, "' %s\n", describe_failure(&failure).c_str());
        return 2;
    }
    return end_as_told(run_menu(&run));
}
