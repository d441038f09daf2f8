#include <cstdio>
#include <cstring>

#include "commands/commands.h"
#include "control/menu.h"
#include "platform/process.h"
#include "platform/terminal.h"

#if defined(RAILBLOCKS_EDITOR)
#include "editor/editor.h"
#endif

// `railblocks edit [FILE] [-f FILE]`, which the full-screen editor answers
// where this build has one.
static int edit(int argc, char** argv)
{
    const char* path = nullptr;
    for (int i = 2; i < argc; ++i) {
        bool option = std::strcmp(argv[i], "-f") == 0 || std::strcmp(argv[i], "--file") == 0;
        if (path != nullptr || (option && i + 1 == argc) ||
            (!option && argv[i][0] == '-' && argv[i][1] != '\0')) {
            return run_command(argc, argv); // the command line's own message
        }
        path = option ? argv[++i] : argv[i];
    }
#if defined(RAILBLOCKS_EDITOR)
    return editor_command(path != nullptr ? path : "RAILDATA.DAT");
#else
    std::fputs("railblocks: this build has no full-screen editor; set, add, remove, rename and delete change "
               "a data file (try 'railblocks help set')\n",
               stderr);
    return 2;
#endif
}

int main(int argc, char** argv)
{
    process_start();
    if (argc > 1 && std::strcmp(argv[1], "edit") == 0 &&
        !(argc == 3 && (std::strcmp(argv[2], "--help") == 0 || std::strcmp(argv[2], "-h") == 0))) {
        return edit(argc, argv);
    }
    const char* file = argc > 1 ? program_file_argument(argc, argv) : nullptr;
    if (argc > 1 && file == nullptr) {
        return run_command(argc, argv);
    }
    video_start();
    int status = file != nullptr ? run_program_on(file) : run_program();
    video_finish();
    return status;
}
