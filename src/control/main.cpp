#include <csignal>
#include <cstdio>
#include <cstring>

#include "control/menu.h"
#include "dialogue/prompt.h"
#include "platform/files.h"
#include "platform/terminal.h"

static const char usage[] = "Usage: railblocks\n"
                            "Records the track blocks of a railway layout in a data file.\n"
                            "It takes no arguments: everything is asked at the keyboard.\n"
                            "  --help     show this text\n"
                            "  --version  show the version\n";

// Writes `text` and tells whether it reached standard output.
static int answer(const char* text)
{
    std::fputs(text, stdout);
    if (flush_output() == 0) {
        std::fputs("railblocks: cannot write to standard output\n", stderr);
        return 1;
    }
    return 0;
}

static int refuse_argument(const char* argument)
{
    std::fputs("railblocks: unexpected argument '", stderr);
    for (const char* p = argument; *p != '\0'; ++p) {
        auto c = static_cast<unsigned char>(*p);
        std::fputc(((c < 32 && c != '\t') || c == 127) ? '?' : c, stderr);
    }
    std::fputs("' (try --help)\n", stderr);
    return 2;
}

int main(int argc, char** argv)
{
    // Before anything is opened, so that no data file can become a console stream.
    file_guard_standard_streams();
    // A closed pipe or a lost terminal shows as a failed write, which ends the run cleanly.
    std::signal(SIGPIPE, SIG_IGN);
    if (argc > 1) {
        bool help = std::strcmp(argv[1], "--help") == 0;
        bool version = std::strcmp(argv[1], "--version") == 0;
        if (!help && !version) {
            return refuse_argument(argv[1]);
        }
        if (argc > 2) {
            return refuse_argument(argv[2]);
        }
        return answer(help ? usage : "railblocks " RAILBLOCKS_VERSION "\n");
    }
    // A save that reaches a file-size limit must fail with an error, not kill the program.
    std::signal(SIGXFSZ, SIG_IGN);
    video_start();
    int status = run_program();
    video_finish();
    return status;
}
