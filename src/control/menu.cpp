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
#include "session/session.h"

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
    data_file opened;     // the data file as the file question opened it, until the session holds it
    edit_session session; // the records, whether they changed, and where unsaved work would go
};

// The menu edits no record through an edit plan and moves no cursor.
static const open_options menu_session{command_use::CREATES, true, false};

// Asks for the data file until one opens.  Returns false when input ended.
static bool choose_data_file(run_state* run)
{
    for (;;) {
        if (ask_file_name(run->name) == nullptr) {
            return false;
        }
        if (open_data_file(run->name, &run->opened) != nullptr) {
            return true;
        }
        if (input_ended() != 0) {
            return false;
        }
    }
}

// Keeps unsaved work when a signal ends the run, or when `terminal_lost`
// (its terminal gone with no signal heeded, as under nohup): the work goes
// to the recovery file, never over the data file.
static void keep_unsaved_work(run_state* run, bool terminal_lost)
{
    edit_session* session = &run->session;
    if ((console_caught_ending() == 0 && !terminal_lost) || !session->modified ||
        session->file.file.stream == nullptr) {
        return;
    }
    if (!session_keep_unsaved(session)) {
        tell(recovery_failure_text(&session->recovery, &session->recovery_failure));
    }
}

static void end_run(run_state* run, bool terminal_lost = false)
{
    keep_unsaved_work(run, terminal_lost);
    session_close(&run->session); // releases the run's lock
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
        // A key given gives the blocks up; an input that ended gives nothing up.
        if (answer != EOF) {
            session_discard(&run->session);
        }
        return DONE;
    }
    skip_rest_of_line(); // the answer's line must not reach the pause or the menu
    save_outcome outcome{};
    bool saved = session_save(&run->session, &outcome);
    tell_save_outcome(run->name, saved ? 1 : 0, &outcome);
    if (!saved) {
        wait_for_enter();
        return STAY;
    }
    return DONE;
}

// Offers the records an earlier run kept when it was ended before it saved.
static void take_recovery(run_state* run)
{
    recovery_taken offered{};
    offer_recovery(&run->session.recovery, &offered);
    if (offered.taken) {
        session_take_records(&run->session, offered.pool, offered.list, offered.name, offered.whole);
    }
}

// Loads the open data file and carries out menu choices until the end.
static int run_menu(run_state* run_pointer)
{
    run_state& run = *run_pointer;
    console_catch_endings(true);
    session_adopt(&run.session, disk_name(run.name), run.opened, menu_session);
    edit_session& session = run.session;
    tell_load_problems(run.name, &session.file.file.loaded);
    if (!session.recovery_placed) {
        tell(recovery_unplaced_text(&session.recovery, &session.recovery_failure));
    }
    if (session.recovery_placed && session.file.file.loaded.complete != 0 && input_ended() == 0) {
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
        block** list = &session.file.list;
        if (choice == 1 || choice == 2) {
            long before = count_records(*list);
            *list = choice == 1 ? install_block(*list, &session.file.pool)
                                : delete_block(*list, &session.file.pool);
            if (count_records(*list) != before) {
                session_changed_outside(&session);
            }
        } else if (choice == 3) {
            display_block(*list);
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
    if (open_data_file_quietly(disk_name(run.name), true, &run.opened, &failure) == nullptr) {
        std::fputs("railblocks: '", stderr);
        put_shown_on(stderr, disk_name(run.name));
        std::fprintf(stderr, "' %s\n", describe_failure(&failure).c_str());
        return 2;
    }
    return end_as_told(run_menu(&run));
}
