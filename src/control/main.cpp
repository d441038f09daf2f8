#include <csignal>
#include <cstdio>

#include "commands/commands.h"
#include "control/menu.h"
#include "platform/files.h"
#include "platform/terminal.h"

int main(int argc, char** argv)
{
    // Before anything is opened, so that no data file can become a console stream.
    file_guard_standard_streams();
    // A closed pipe or a lost terminal shows as a failed write, which ends the run cleanly.
    std::signal(SIGPIPE, SIG_IGN);
    // A save that reaches a file-size limit must fail with an error, not kill the program.
    std::signal(SIGXFSZ, SIG_IGN);
    if (argc > 1) {
        return run_command(argc, argv);
    }
    video_start();
    int status = run_program();
    video_finish();
    return status;
}
