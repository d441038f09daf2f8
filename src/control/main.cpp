#include "commands/commands.h"
#include "control/menu.h"
#include "platform/process.h"
#include "platform/terminal.h"

int main(int argc, char** argv)
{
    process_start();
    if (argc > 1) {
        return run_command(argc, argv);
    }
    video_start();
    int status = run_program();
    video_finish();
    return status;
}
