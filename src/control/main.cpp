#include <csignal>
#include <cstdio>
#include <cstring>

#include "control/menu.h"
#include "platform/terminal.h"

static const char usage[] = "Usage: railblocks\n"
                            "Records the track blocks of a railway layout in a data file.\n"
                            "It takes no arguments: everything is asked at the keyboard.\n"
                            "  --help     show this text\n"
                            "  --version  show the version\n";

int main(int argc, char** argv)
{
    if (argc > 1) {
        if (std::strcmp(argv[1], "--help") == 0 && argc == 2) {
            std::fputs(usage, stdout);
            return 0;
        }
        if (std::strcmp(argv[1], "--version") == 0 && argc == 2) {
            std::fputs("railblocks " RAILBLOCKS_VERSION "\n", stdout);
            return 0;
        }
        std::fprintf(stderr, "railblocks: unexpected argument '%s' (try --help)\n", argv[1]);
        return 2;
    }
    // A save that reaches a file-size limit must fail with an error, not kill the program.
    std::signal(SIGXFSZ, SIG_IGN);
    video_start();
    int status = run_program();
    video_finish();
    return status;
}
