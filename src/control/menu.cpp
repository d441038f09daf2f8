#include "control/menu.h"

#include <cstdio>

#include "blocks/block.h"
#include "datafile/datafile.h"
#include "diagram/diagram.h"
#include "dialogue/prompt.h"
#include "editing/editing.h"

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
    char name[LINE_SIZE];
    std::FILE* stream;
    block* list;
    int load_complete;
};

// Asks for the data file until one opens.  Returns false when input ended.
static bool choose_data_file(run_state* run)
{
    for (;;) {
        if (ask_file_name(run->name) == nullptr) {
            return false;
        }
        run->stream = open_data_file(run->name);
        if (run->stream != nullptr) {
            return true;
        }
        if (input_ended() != 0) {
            return false;
        }
    }
}

static void end_run(run_state* run)
{
    free_blocks(run->list);
    run->list = nullptr;
    if (run->stream != nullptr) {
        std::fclose(run->stream);
        run->stream = nullptr;
    }
}

// Asks the save question and saves when told to.  Returns true when the run
// is over, false when a save could not be made and the menu comes back.
static bool exit_program(run_state* run)
{
    std::fputs(
        "\n\t\t  Do you want to save the file ?\n           \t  ('Y' to save, any other key to exit): ",
        stdout);
    std::fflush(stdout);
    int answer = std::getchar();
    if (answer != 'Y' && answer != 'y') {
        return true;
    }
    skip_rest_of_line(); // the answer's line must not reach the pause or the menu
    if (run->load_complete == 0) {
        std::fputs("\n\aError: The data file was only partly read, so it is left unchanged.\n", stdout);
        wait_for_enter();
        return false;
    }
    int saved = save_blocks(run->name, run->stream, run->list);
    run->stream = nullptr; // closed by the save, whether or not it succeeded
    if (saved == 0) {
        wait_for_enter();
        return false;
    }
    return true;
}

int run_program()
{
    run_state run{};
    if (!choose_data_file(&run)) {
        return 1;
    }
    run.list = load_blocks(run.stream, &run.load_complete);
    for (;;) {
        if (input_ended() != 0) {
            end_run(&run);
            return 1;
        }
        std::int16_t choice = main_menu();
        if (input_ended() != 0 && (choice < 1 || choice > 4)) {
            end_run(&run);
            return 1;
        }
        if (choice == 1) {
            run.list = install_block(run.list);
        } else if (choice == 2) {
            run.list = delete_block(run.list);
        } else if (choice == 3) {
            display_block(run.list);
        } else if (choice == 4) {
            if (exit_program(&run)) {
                end_run(&run);
                return 0;
            }
        } else {
            std::fputs("\n\aError: Please enter a correct number.\n", stdout);
            wait_for_enter();
        }
    }
}
