#include "commands/commands.h"

#include <CLI/CLI.hpp>
#include <cstdio>
#include <cstring>
#include <string>

#include "commands/check.h"
#include "commands/common.h"
#include "commands/draw.h"
#include "commands/exchange.h"
#include "commands/list.h"
#include "dialogue/prompt.h"

namespace {

struct command_help {
    const char* name;
    const char* text;
};

} // namespace

static const char usage[] =
    "Usage: railblocks [COMMAND [ARGUMENTS]]\n"
    "Records the track blocks of a railway layout in a data file.\n"
    "Run with no arguments, it asks for the data file and shows its menu.\n"
    "\n"
    "Commands:\n"
    "  list   [FILE]                            the records of FILE as a table\n"
    "  check  [FILE]                            every problem of FILE, one a line\n"
    "  export [--format csv|json] [FILE]        the records of FILE on standard output\n"
    "  import [--format csv|json] INPUT [FILE]  replace FILE with the records of INPUT\n"
    "  draw   NAME [FILE] [--svg] [--fine]      the diagram of block NAME on standard output\n"
    "  help   [COMMAND]                         explain a command\n"
    "\n"
    "FILE is the data file, RAILDATA.DAT in the current folder when left out.\n"
    "  --help     show this text\n"
    "  --version  show the version\n";

static const command_help helps[] = {
    {"list", "Usage: railblocks list [FILE]\n"
             "Shows the records of FILE as a table, one line per record in file order:\n"
             "the name, the length and its unit, the through track, the sides something\n"
             "adjoins, and the side tracks that exist.  A structure part is indented and\n"
             "named by its side.\n"
             "\n"
             "Example:\n"
             "  railblocks list layout.dat\n"},
    {"check", "Usage: railblocks check [FILE]\n"
              "Reports every problem of FILE on its own line as FILE:LINE: message, in line\n"
              "order: lines not read in full, blank lines, NUL bytes, text after the end\n"
              "mark, names the menu can never find, values the dialogues never give, side\n"
              "flags without their structure part, and second blocks of a name.  Prints\n"
              "nothing for a sound file.  Exit status 0: sound; 1: problems found.\n"
              "\n"
              "Example:\n"
              "  railblocks check layout.dat\n"},
    {"export", "Usage: railblocks export [--format csv|json] [FILE]\n"
               "Writes the records of FILE on standard output, one row per record in file\n"
               "order, with the 30 columns of the data file: as CSV (RFC 4180, the default)\n"
               "or as a JSON array of objects.\n"
               "\n"
               "Example:\n"
               "  railblocks export layout.dat > layout.csv\n"},
    {"import", "Usage: railblocks import [--format csv|json] INPUT [FILE]\n"
               "Replaces FILE (created when missing) with the records of INPUT ('-' for\n"
               "standard input), in CSV with a header row naming the 30 columns in any\n"
               "order, or in JSON as export writes it.  Every row is checked first: when any\n"
               "is wrong, each fault is reported as INPUT:ROW: column: message, FILE is left\n"
               "as it was and the exit status is 1.\n"
               "\n"
               "Example:\n"
               "  railblocks import layout.csv layout.dat\n"},
    {"draw", "Usage: railblocks draw NAME [FILE] [--svg] [--fine]\n"
             "Writes the diagram of the first block named NAME, as the Display choice of\n"
             "the menu draws it: as 80 x 25 braille characters, or with --fine 160 x 50,\n"
             "a dot a pixel; with --svg as an SVG document for printing.\n"
             "\n"
             "Example:\n"
             "  railblocks draw main layout.dat --svg > main.svg\n"},
    {"help", "Usage: railblocks help [COMMAND]\n"
             "Explains COMMAND, or lists the commands.\n"
             "\n"
             "Example:\n"
             "  railblocks help import\n"},
};

static const command_help* find_help(const char* name)
{
    for (const command_help& help : helps) {
        if (std::strcmp(help.name, name) == 0) {
            return &help;
        }
    }
    return nullptr;
}

// Writes `text` and tells whether it reached standard output.
static int answer(const char* text)
{
    std::fputs(text, stdout);
    if (flush_output() == 0) {
        tell("cannot write to standard output");
        return 1;
    }
    return 0;
}

static int usage_error(const std::string& message)
{
    tell(message + " (try --help)");
    return 2;
}

static bool wants_help(int argc, char** argv)
{
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            return true;
        }
        if (std::strcmp(argv[i], "--") == 0) {
            return false;
        }
    }
    return false;
}

static int help_command(int argc, char** argv)
{
    if (argc == 2) {
        return answer(usage);
    }
    if (argc > 3) {
        return usage_error(std::string("help: unexpected argument '") + shown(argv[3]) + "'");
    }
    const command_help* help = find_help(argv[2]);
    if (help == nullptr) {
        return usage_error(std::string("help: unknown command '") + shown(argv[2]) + "'");
    }
    return answer(help->text);
}

// Parses the arguments of the command `argv[1]` with `app`; returns -1 when
// they are sound, else the exit status after saying what is wrong.
static int parse(CLI::App* app, int argc, char** argv)
{
    try {
        app->parse(argc - 1, argv + 1);
    } catch (const CLI::ParseError& error) {
        std::string what = error.what();
        return usage_error(std::string(argv[1]) + ": " + shown(what.c_str()));
    }
    return -1;
}

static CLI::App* new_app(CLI::App* app, const char* name)
{
    app->name(name);
    app->set_help_flag(); // help is answered before parsing, with the text above
    app->allow_extras(false);
    return app;
}

static int run_file_command(const char* command, int argc, char** argv)
{
    CLI::App app;
    new_app(&app, command);
    std::string file;
    app.add_option("FILE", file, "the data file");
    int failed = parse(&app, argc, argv);
    if (failed >= 0) {
        return failed;
    }
    const char* path = data_file_path(file);
    return std::strcmp(command, "list") == 0 ? list_command(path) : check_command(path);
}

static void add_format(CLI::App* app, std::string* format)
{
    app->add_option("--format", *format, "csv or json")->check(CLI::IsMember({"csv", "json"}));
}

static int run_export(int argc, char** argv)
{
    CLI::App app;
    new_app(&app, "export");
    std::string format = "csv";
    std::string file;
    add_format(&app, &format);
    app.add_option("FILE", file, "the data file");
    int failed = parse(&app, argc, argv);
    return failed >= 0 ? failed : export_command(data_file_path(file), format);
}

static int run_import(int argc, char** argv)
{
    CLI::App app;
    new_app(&app, "import");
    std::string format = "csv";
    std::string input;
    std::string file;
    add_format(&app, &format);
    app.add_option("INPUT", input, "the records to import, '-' for standard input")->required();
    app.add_option("FILE", file, "the data file");
    int failed = parse(&app, argc, argv);
    return failed >= 0 ? failed : import_command(input.c_str(), data_file_path(file), format);
}

static int run_draw(int argc, char** argv)
{
    CLI::App app;
    new_app(&app, "draw");
    std::string name;
    std::string file;
    bool svg = false;
    bool fine = false;
    app.add_option("NAME", name, "the block's name")->required();
    app.add_option("FILE", file, "the data file");
    app.add_flag("--svg", svg, "an SVG document");
    app.add_flag("--fine", fine, "one braille dot a pixel");
    int failed = parse(&app, argc, argv);
    if (failed >= 0) {
        return failed;
    }
    if (svg && fine) {
        return usage_error("draw: --svg and --fine cannot be used together");
    }
    return draw_command(name.c_str(), data_file_path(file), svg, fine);
}

int run_command(int argc, char** argv)
{
    const char* command = argv[1];
    if (std::strcmp(command, "--help") == 0 || std::strcmp(command, "-h") == 0 ||
        std::strcmp(command, "--version") == 0) {
        if (argc > 2) {
            return usage_error(std::string("unexpected argument '") + shown(argv[2]) + "'");
        }
        return answer(command[2] == 'v' ? "railblocks " RAILBLOCKS_VERSION "\n" : usage);
    }
    if (std::strcmp(command, "help") == 0) {
        return help_command(argc, argv);
    }
    const command_help* help = find_help(command);
    if (help == nullptr) {
        bool option = command[0] == '-';
        return usage_error(std::string(option ? "unexpected argument '" : "unknown command '") +
                           shown(command) + "'");
    }
    if (wants_help(argc, argv)) {
        return answer(help->text);
    }
    if (std::strcmp(command, "export") == 0) {
        return run_export(argc, argv);
    }
    if (std::strcmp(command, "import") == 0) {
        return run_import(argc, argv);
    }
    if (std::strcmp(command, "draw") == 0) {
        return run_draw(argc, argv);
    }
    return run_file_command(command, argc, argv);
}
