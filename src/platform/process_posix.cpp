#include "platform/process.h"

#include <csignal>

#include "platform/files.h"

void process_start()
{
    // Before anything is opened, so that no data file can become a console stream.
    file_guard_standard_streams();
    // A closed pipe or a lost terminal shows as a failed write, which ends the run cleanly.
    std::signal(SIGPIPE, SIG_IGN);
    // A save that reaches a file-size limit must fail with an error, not kill the program.
    std::signal(SIGXFSZ, SIG_IGN);
}
