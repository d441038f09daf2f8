/*
 * Sets up the process, then either runs one command without starting the video, or places a menu
 * run between video_start and video_finish.
 */
#include <cstdio>
#include <cstring>

#include "commands/commands.h"
#include "control/menu.h"
#include "platform/process.h"
#include "platform/terminal.h"

int main(int argc, char** argv)
{
    process_start();
    const char* file = argc > 1 ? program_file_argument(argc, argv) : nullptr;
    if (argc > 1 && file == nullptr) {
        return run_command(argc, argv);
    }
    video_start();
    int status = file != nullptr ? run_program_on(file) : run_program();
    video_finish();
    return status;
}
