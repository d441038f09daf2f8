/*
 * Turns the words of the command line into a call of one command and its outcome into an exit
 * status. run_command guards dispatch, which answers the help and version options, finds the
 * command in the table `commands`, and shows its help or calls its run function. That function
 * declares its options on a CLI::App, parses, refuses combinations the parser lets through, and
 * passes plain values on. Usage and lookup read the same table, so a new row shows up in both. In
 * the parsing helpers -1 means go on, and 0 or more is a status to return.
 */
#include "commands/commands.h"

#include "blocks/rules.h"

#include <CLI/CLI.hpp>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "commands/book_command.h"
#include "commands/draw.h"
#include "commands/edit_commands.h"
#include "commands/file_commands.h"
#include "commands/recover_commands.h"
#include "commands/serve_command.h"
#include "dialogue/prompt.h"
#include "platform/console.h"
#include "platform/files.h"
#include "services/check.h"
#include "services/common.h"
#include "services/exchange.h"
#include "services/list.h"
#include "session/edit_verbs.h"
#if defined(RAILBLOCKS_EDITOR)
#include "editor/editor.h"
#if defined(RAILBLOCKS_EDITOR)
#include "editor/editor_keymap.h"
#endif
#endif
#include "text/convert.h"
#include "text/latin1.h"

namespace {

// One command: its arguments and summary as the usage lists them, its
// help, and what runs it (given its own name, as main has the arguments).
struct command_entry {
    // find_command compares this letter by letter and takes the first match, so a name must stand
    // in one row only.
    const char* name;
    // Printed by usage_text and not read by the parser, so it has to be kept in step by hand with
    // the options the run function declares.
    const char* arguments;
    const char* summary;
    // May hold the marker {rules}, which answer_help replaces once; a second marker would be
    // printed as it stands.
    const char* help;
    // Returns the exit status. The name is passed because one function can serve two rows, as
    // run_file_command does for list and check.
    int (*run)(const char* command, int argc, char** argv);
    // A function and not a text, so what it builds is made only when this command's help is asked
    // for.
    std::string (*more_help)(); // what follows `help` where it comes from a table, or null
};

} // namespace

// usage_text sets the first table row directly behind this text, so it must end with a newline.
static const char usage_head[] = "Usage: railblocks [COMMAND [ARGUMENTS]]\n"
                                 "       railblocks [-f] FILE\n"
                                 "Records the track blocks of a railway layout in a data file.\n"
                                 "Run with no arguments, it asks for the data file and shows its menu;\n"
                                 "with -f FILE, or an existing FILE, it shows the menu on FILE at once.\n"
                                 "\n"
                                 "Commands:\n";

// The commands named here as reading '-' are those whose run functions pass true for
// `may_read_input`; a change to one must be made to the other.
static const char usage_tail[] = "\n"
                                 "FILE is the data file, RAILDATA.DAT in the current folder when left out;\n"
                                 "every command also takes it as -f FILE or --file FILE.  '-' reads it from\n"
                                 "standard input for list, check, export, draw and book.\n"
                                 "  -h, --help     show this text\n"
                                 "  -V, --version  show the version\n";

static const char list_help[] = "Usage: railblocks list [FILE]\n"
                                "Shows the records of FILE as a table, one line per record in file order:\n"
                                "the name, the length and its unit, the through track, the sides something\n"
                                "adjoins, and the side tracks that exist.  A structure part is indented and\n"
                                "named by its side.\n"
                                "\n"
                                "Example:\n"
                                "  railblocks list layout.dat\n";

static const char check_help[] =
    "Usage: railblocks check [FILE]\n"
    "Reports every problem of FILE on its own line as FILE:LINE: message, in line\n"
    "order: lines not read in full, blank lines, NUL bytes, text after the end\n"
    "mark, names the menu can never find, values the dialogues never give, side\n"
    "flags without their structure part, and second blocks of a name.  Prints\n"
    "nothing for a sound file.  Exit status 0: sound; 1: problems found.\n"
    "\n"
    "Example:\n"
    "  railblocks check layout.dat\n";

static const char export_help[] =
    "Usage: railblocks export [--format csv|tsv|json] [--separator ';'] [--words] [FILE]\n"
    "Writes the records of FILE on standard output, one row per record in file\n"
    "order: its name, its role (empty for a block, else the side of its\n"
    "block's structure part it is) and the other 29 columns of the data file,\n"
    "as CSV (RFC 4180, the default), as tab-separated values (tsv, which\n"
    "VisiData and import read) or as a JSON array of objects.  With\n"
    "--separator ';' the CSV's fields are parted by semicolons and its lengths\n"
    "have a decimal comma, as spreadsheets read CSV where the comma is the\n"
    "decimal mark (German, French, Dutch...); import reads such a CSV back.\n"
    "--words writes the coded values as the editor's forms show them (CTC or\n"
    "ABS, yes or no, left to right...), which import reads back.\n"
    "\n"
    "Example:\n"
    "  railblocks export layout.dat > layout.csv\n";

// The parser itself lets --replace and --update through together; run_import is what keeps them
// apart, and it refuses --as-is with --update as well.
static const char import_help[] =
    "Usage: railblocks import [--format csv|tsv|json] [--encoding E] [--as-is] [--replace | --update]\n"
    "                         INPUT [FILE]\n"
    "Replaces FILE (created when missing) with the records of INPUT ('-' for\n"
    "standard input): CSV or TSV with a header row naming the columns in any\n"
    "order, or JSON as export writes it.  Without --format, an INPUT ending in\n"
    ".json, .tsv or .csv is read as that, else one that begins with '[' as\n"
    "JSON, one whose first line holds a tab as TSV, and anything else as CSV\n"
    "(parted by semicolons, with decimal commas, when its header is).\n"
    "name, length, unit, through_signal and through_speed must be there; a\n"
    "column left out is left as add leaves it.  With the role column of\n"
    "export, the rows may stand in any order: each structure part goes right\n"
    "behind its block.  Values are taken as set takes them (names in capitals,\n"
    "the unit as FEET or METER by its word, CTC or ABS, yes or no, within the\n"
    "rules); --as-is keeps every value exactly as held, for a file that check\n"
    "finds odd.  A CSV or TSV INPUT is read as UTF-8 when it is, as Latin-1\n"
    "when it holds no UTF-8, and refused when it holds both; --encoding utf8\n"
    "or latin1 says which it is.  Every row is checked first: when any is wrong, each fault is\n"
    "reported as INPUT:ROW: column: message (the first 20, then how many more),\n"
    "FILE is left as it was and the exit status is 1.  A FILE that held records\n"
    "is kept as FILE.bak, and the counts are said; an import that would remove\n"
    "more than half of FILE's records is refused unless --replace is given.\n"
    "--update replaces nothing: a row whose block FILE has changes the fields\n"
    "the row gives, as set does (a part on its side too, added where missing),\n"
    "a block of a new name is added, and the counts of changed, added and\n"
    "unchanged blocks are said.\n"
    "\n"
    "Example:\n"
    "  railblocks import layout.csv layout.dat\n";

// The nested brackets stand for two tests in run_draw: --labels needs --svg, and --svg excludes
// --fine.
static const char draw_help[] =
    "Usage: railblocks draw NAME [FILE] [--svg [--labels]] [--fine]\n"
    "Writes the diagram of the first block named NAME, as the Display choice of\n"
    "the menu draws it: as 80 x 25 braille characters (printable ASCII on a\n"
    "terminal whose character set is not UTF-8), or with --fine 160 x 50, a dot\n"
    "a pixel; with --svg as an SVG document for printing, and with --labels as\n"
    "a labelled drawing: every track with its signalling and speed (and under\n"
    "ABS its direction as arrows), the block's name and length, each part's side\n"
    "and length.\n"
    "\n"
    "Example:\n"
    "  railblocks draw main layout.dat --svg > main.svg\n";

// The endings named for OUT are tested in book_command, not by the parser, so the two must change
// together.
static const char book_help[] =
    "Usage: railblocks book [FILE] [-o OUT] [--paper a4|letter] [--order name|file]\n"
    "Writes a layout book of FILE as one self-contained HTML document (to OUT, or\n"
    "standard output): the file's name, when it last changed, its blocks and\n"
    "structure parts counted apart with their lengths by unit, the CTC and ABS\n"
    "through tracks and the lowest and highest speed; a legend of the drawings; the\n"
    "contents; the problems check finds; a section a block with its labelled\n"
    "drawing and its records' values, small ones sharing a page, the blocks in\n"
    "alphabetical order of name (--order file: in the file's order); the table of\n"
    "list, a part's row naming its block; and past 36 blocks an index of names.\n"
    "Printed, every page carries the file's name and date in its head and \"page N\n"
    "of M\" in its foot, with the browser's own header and footer off; --paper sets\n"
    "the paper, else the browser's choice holds.  An OUT ending in .pdf is printed\n"
    "to PDF by headless Chromium (chromium on PATH), which must be installed; any\n"
    "other OUT must end in .html or .htm.\n"
    "\n"
    "Examples:\n"
    "  railblocks book layout.dat -o layout.html\n"
    "  railblocks book layout.dat -o layout.pdf --paper a4\n";

static const char recover_help[] =
    "Usage: railblocks recover --list\n"
    "       railblocks recover RECOVERY [FILE]\n"
    "Unsaved work a run kept when it was ended before it saved lies in the\n"
    "user's state folder.  --list names every recovery there, with its records\n"
    "and when it was kept.  With RECOVERY, one of those, its records become\n"
    "FILE's (created when missing) by the safe save, FILE as it stood kept as\n"
    "FILE.bak, and the recovery goes; one that cannot be read in full is left\n"
    "as it is (railblocks edit RECOVERY shows what could be read).\n"
    "\n"
    "Example:\n"
    "  railblocks recover --list\n";

#if defined(RAILBLOCKS_EDITOR)
// The keys aren't listed here: answer_help appends them from edit_keys_help, which this command's
// row gives as its `more_help`.
static const char edit_help[] =
    "Usage: railblocks edit [--log LOG] [FILE]\n"
    "The full-screen editor on FILE (a missing FILE stays only once something\n"
    "is saved to it): the table of all records, as list shows them, with the\n"
    "diagram of the block under the cursor.  Each edit is the one the set, add,\n"
    "remove, rename and delete commands make, and : takes those commands in the\n"
    "editor (a NAME left out: the block under the cursor).  --log appends each\n"
    "edit to LOG as the railblocks command line that makes it, so that a script\n"
    "can make the session's edits again.  A closed terminal or SIGTERM keeps\n"
    "unsaved work in the user's own state folder ($XDG_STATE_HOME/railblocks, by\n"
    "default ~/.local/state/railblocks), which the next edit of FILE offers to\n"
    "take while FILE is still the version it was made on.  Needs a terminal.\n"
    "\n"
    "Examples:\n"
    "  railblocks edit layout.dat\n"
    "  railblocks edit --log session.sh layout.dat\n";
#else
// What a build without the full-screen editor says of it, in its help and
// when asked to edit: where the editing is instead.
static std::string no_editor()
{
    // Starts with a small letter and has no full stop, as run_edit tells it as a message;
    // no_editor_help changes both for the help.
    return "this build has no full-screen editor; 'railblocks serve FILE' edits the layout in a browser, "
           "and " +
           edit_verb_names(" and ") + " change it from the command line";
}

// Only the usage line, since the sentence that follows it comes from no_editor_help by way of the
// row's `more_help`.
static const char edit_absent_help[] = "Usage: railblocks edit [--log LOG] [FILE]\n";

// The help of `edit` in such a build: the sentence above, as a sentence
// in lines of at most 76 characters, as the other helps are.
static std::string no_editor_help()
{
    std::string text = no_editor() + ".";
    // Only the first letter is replaced, which relies on no_editor beginning with a word in "t":
    // "this" becomes "This".
    text[0] = 'T';
    std::size_t line = 0;
    // A blank becomes a newline when the word behind it would end more than 76 characters from the
    // line's start. With `line` at 0, a word ending at 76 stays and one ending at 77 goes to the
    // next line. One character replaces another, so the positions found stay good while the text
    // is changed.
    for (std::size_t blank = text.find(' '); blank != std::string::npos; blank = text.find(' ', blank + 1)) {
        std::size_t next = text.find(' ', blank + 1);
        if ((next == std::string::npos ? text.size() : next) - line > 76) {
            text[blank] = '\n';
            line = blank + 1;
        }
    }
    return text + "\n";
}
#endif

static const char serve_help[] = "Usage: railblocks serve [--port PORT] [--listen ADDRESS] [--open] [FILE]\n"
                                 "The layout in a browser: starts a web server on this machine and prints\n"
                                 "the address to open, which carries a key that every request must have.\n"
                                 "The page shows the table of all records (sorted and filtered by name), a\n"
                                 "block's drawing and values, and makes the edits the editor makes, with\n"
                                 "undo, redo, save, check, the book and the exports of the records as they\n"
                                 "stand.  The server holds FILE's lock as the editor does.  It listens on\n"
                                 "127.0.0.1, on a free port unless --port is given; --listen ADDRESS serves\n"
                                 "anyone who reaches that address and has the key.  --open starts the\n"
                                 "browser on it, with a key good for one use.  Ctrl-C ends it (asking\n"
                                 "whether to save unsaved changes); SIGTERM or a closed terminal keeps them\n"
                                 "as unsaved work, which the next serve or edit of FILE offers.\n"
                                 "\n"
                                 "Example:\n"
                                 "  railblocks serve layout.dat\n";

#if defined(RAILBLOCKS_EDITOR)
// The editor's keys, from its key table.
static std::string edit_keys_help()
{
    // The leading newline leaves an empty line between the examples that end the help and the list
    // of keys.
    return "\nKeys:\n" + keys_text();
}
#endif

static const char help_help[] = "Usage: railblocks help [COMMAND]\n"
                                "Explains COMMAND, or lists the commands.\n"
                                "\n"
                                "Example:\n"
                                "  railblocks help import\n";

// Declared ahead of the table because the two need each other: run_help looks commands up, and the
// table holds the address of run_help.
static const command_entry* find_command(const char* name);

// The usage: its head, a line a command from the table, its tail.
static std::string usage_text();

// Writes `text` and tells whether it reached standard output.
static int answer(const char* text)
{
    // fputs may do no more than fill a buffer, so the outcome is judged by the flush: on a full
    // disk the status is then 1 and not 0.
    std::fputs(text, stdout);
    if (flush_output() == 0) {
        tell("cannot write to standard output");
        return 1;
    }
    return 0;
}

// A command's help, its {rules} the rules of a value, a line each, with
// what a table adds to it.
static int answer_help(const command_entry* entry)
{
    // A copy to work on, as the entry's text is constant and is used again by each later call.
    std::string text = entry->help;
    std::size_t rules = text.find("{rules}");
    if (rules != std::string::npos) {
        // Each rule becomes an indented line with its own newline, so rules "a" and "b" give "
        // a\n  b\n" and the text behind the marker starts on a fresh line.
        std::string lines;
        for (const std::string& rule : value_rules_summary()) {
            lines += "  " + rule + "\n";
        }
        text.replace(rules, std::strlen("{rules}"), lines);
    }
    // Comes after the replacement, so a marker in what `more_help` returns would not be filled in.
    if (entry->more_help != nullptr) {
        text += entry->more_help();
    }
    return answer(text.c_str());
}

// Says what is wrong with the command line and where to read more.
static int usage_error(const char* command, const std::string& message)
{
    // With no command known, the hint leads to the general usage, else to that command's help.
    // Most callers return the 2 as their own status; file_path drops it and answers null, which
    // its callers turn into 2 again.
    if (command == nullptr) {
        tell(message + " (try 'railblocks --help')");
    } else {
        tell(std::string(command) + ": " + message + " (try 'railblocks help " + command + "')");
    }
    return 2;
}

static bool is_option(const char* argument, const char* short_form, const char* long_form)
{
    // Only the whole word counts: "--hel" is neither form, nor is "-hV".
    return std::strcmp(argument, short_form) == 0 || std::strcmp(argument, long_form) == 0;
}

static bool wants_help(int argc, char** argv)
{
    // Begins behind the command's name and looks at words without knowing their options, so "book
    // -o -h" asks for help too. After "--" words are plain values: "draw -- -h" means a block
    // named -h.
    for (int i = 2; i < argc; ++i) {
        if (is_option(argv[i], "-h", "--help")) {
            return true;
        }
        if (std::strcmp(argv[i], "--") == 0) {
            return false;
        }
    }
    return false;
}

static int run_help(const char* command, int argc, char** argv)
{
    // The count includes the program and "help" itself: 2 is "help" alone, 3 has a command to
    // explain, and more is refused at the first word too many.
    if (argc == 2) {
        return answer(usage_text().c_str());
    }
    if (argc > 3) {
        return usage_error(command, std::string("unexpected argument '") + shown(argv[3]) + "'");
    }
    const command_entry* asked = find_command(argv[2]);
    if (asked == nullptr) {
        // Passes null in place of the command, so the hint leads to the list of commands and not
        // to the help of help.
        return usage_error(nullptr, std::string("help: unknown command '") + shown(argv[2]) + "'");
    }
    return answer_help(asked);
}

// CLI11's own words for a fault, without the hint it adds: the hint the
// program gives is its own.
static std::string parser_message(const CLI::ParseError& error)
{
    // Cuts everything from the hint on and then one closing newline, because usage_error goes on
    // behind this text in the same line.
    std::string what = error.what();
    std::size_t hint = what.find("\nRun with --help");
    if (hint != std::string::npos) {
        what.erase(hint);
    }
    if (!what.empty() && what.back() == '\n') {
        what.pop_back();
    }
    return shown(what.c_str());
}

// Parses the arguments of the command `argv[1]` with `app`; returns -1 when
// they are sound, else the exit status after saying what is wrong.
static int parse(CLI::App* app, int argc, char** argv)
{
    try {
        // Moved on by one, so that the command's name stands where the parser expects the
        // program's. For "list a.dat", argc 3 becomes 2 and the one argument parsed is a.dat.
        app->parse(argc - 1, argv + 1);
    } catch (const CLI::ParseError& error) {
        // Only faults of parsing are answered here; anything else thrown goes up to run_command.
        return usage_error(argv[1], parser_message(error));
    }
    return -1;
}

// Works on the caller's object because a CLI::App can't be copied. The options added later refer
// to the caller's variables, which must therefore live until parsing is done. With extras off, a
// word no option takes is an error.
static CLI::App* new_app(CLI::App* app, const char* name)
{
    app->name(name);
    app->set_help_flag(); // help is answered before parsing, with the text above
    app->allow_extras(false);
    return app;
}

// The data file of a command, given as FILE or as -f FILE / --file FILE.
struct file_argument {
    // Kept apart from `option` so that file_path can see when both forms were used; in a single
    // string one would hide the other.
    std::string positional;
    std::string option;
};

static void add_file(CLI::App* app, file_argument* file)
{
    // Positionals are filled in the order they are declared, so a command with one of its own,
    // such as draw's NAME, must add that before calling this.
    app->add_option("FILE", file->positional, "the data file");
    app->add_option("-f,--file", file->option, "the data file");
}

// The data file's path, or null after a usage error when it was given twice
// or as '-' where standard input cannot serve.
static const char* file_path(const char* command, const file_argument& file, bool may_read_input)
{
    // Giving the file in both forms passes when the texts agree. "a.dat -f a.dat" is accepted,
    // while "a.dat -f ./a.dat" is refused, since the paths are compared as typed.
    if (!file.positional.empty() && !file.option.empty() && file.positional != file.option) {
        usage_error(command, "the data file is given twice: '" + shown(file.positional.c_str()) + "' and '" +
                                 shown(file.option.c_str()) + "'");
        return nullptr;
    }
    // Both choices are strings inside `file`, so the reference makes no copy and a path that
    // points into it stays good as long as the caller keeps `file`. With neither form given it is
    // the empty `positional`.
    const std::string& given = file.option.empty() ? file.positional : file.option;
    if (given == "-" && !may_read_input) {
        usage_error(command, "the data file cannot be '-' here: standard input is read, never written");
        return nullptr;
    }
    return data_file_path(given);
}

// Parses the command line by `app` and finds the data file it gives:
// -1 with `*path` set (pointing into `file` or at a constant), or the exit
// status of a usage error already told.
static int parse_with_file(CLI::App* app, int argc, char** argv, const file_argument& file,
                           bool may_read_input, const char** path)
{
    // A status of 0 or more ends the command here; `path` is then not set, so callers must test
    // the result before they use it.
    int failed = parse(app, argc, argv);
    if (failed >= 0) {
        return failed;
    }
    *path = file_path(argv[1], file, may_read_input);
    // file_path has already said what is wrong, so only the status is left to give.
    return *path == nullptr ? 2 : -1;
}

// The command line of a command that takes the data file alone, read into
// `*file`: -1 with `*path` set (pointing into `*file` or at a constant), or
// the exit status of a usage error already told.
static int file_alone(const char* command, int argc, char** argv, bool may_read_input, file_argument* file,
                      const char** path)
{
    // This object ends with the function, while `file` belongs to the caller because the path
    // handed back may point into it.
    CLI::App app;
    new_app(&app, command);
    add_file(&app, file);
    return parse_with_file(&app, argc, argv, *file, may_read_input, path);
}

static int run_recover(const char* command, int argc, char** argv)
{
    CLI::App app;
    new_app(&app, command);
    bool list = false;
    std::string recovery;
    file_argument file;
    app.add_flag("--list", list, "name every recovery of the state folder");
    // Added before FILE, so a lone word is taken as the RECOVERY: "recover A B" takes recovery A
    // into file B.
    app.add_option("RECOVERY", recovery, "the recovery to take");
    add_file(&app, &file);
    const char* path = nullptr;
    int failed = parse_with_file(&app, argc, argv, file, false, &path);
    if (failed >= 0) {
        return failed;
    }
    // Exactly one of the two must be given. --list with a RECOVERY compares true with false,
    // neither of them compares false with true, and both are refused; the two proper uses compare
    // equal.
    if (list != recovery.empty()) {
        return usage_error(command, list ? "--list takes no RECOVERY" : "give a RECOVERY, or --list");
    }
    return list ? recover_list_command() : recover_command(recovery.c_str(), path);
}

static int run_file_command(const char* command, int argc, char** argv)
{
    file_argument file;
    const char* path = nullptr;
    int failed = file_alone(command, argc, argv, true, &file, &path);
    if (failed >= 0) {
        return failed;
    }
    // The table leads only list and check here, so whatever isn't list is check. A third command
    // sharing this function would need a case of its own.
    return std::strcmp(command, "list") == 0 ? list_command(path) : check_command(path);
}

static void add_format(CLI::App* app, std::string* format)
{
    // What `*format` holds beforehand is the default: "csv" from run_export, empty from
    // run_import. The check applies to a value given on the command line, so the empty default
    // isn't refused.
    app->add_option("--format", *format, table_form_choices())->check(CLI::IsMember(table_form_names()));
}

static int run_export(const char* command, int argc, char** argv)
{
    CLI::App app;
    new_app(&app, command);
    std::string format = "csv";
    std::string separator = ",";
    bool words = false;
    file_argument file;
    add_format(&app, &format);
    app.add_flag("--words", words, "CTC or ABS, yes or no and directions as words");
    app.add_option("--separator", separator, "',' or ';' between a CSV's fields")
        ->check(CLI::IsMember({",", ";"}));
    add_file(&app, &file);
    const char* path = nullptr;
    int failed = parse_with_file(&app, argc, argv, file, true, &path);
    if (failed >= 0) {
        return failed;
    }
    import_format form = table_form_named(format)->format; // one of them, as the option's check has it
    // A comma given outright can't be told from the default, so "--separator , --format json"
    // passes and only ';' is refused there.
    if (separator != "," && form != import_format::CSV) {
        return usage_error(command, "--separator goes with --format csv");
    }
    if (words && form == import_format::JSON) {
        return usage_error(command, "--words goes with --format csv or tsv: JSON keeps numbers as numbers");
    }
    // The option's check lets through only "," and ";", so the first character is the whole
    // separator.
    return export_command(path, form, separator[0], words);
}

static int run_import(const char* command, int argc, char** argv)
{
    CLI::App app;
    new_app(&app, command);
    std::string format; // guessed from the input when not given
    std::string input;
    file_argument file;
    bool as_is = false;
    bool replace = false;
    bool update = false;
    std::string encoding; // guessed from the input when not given
    add_format(&app, &format);
    app.add_option("--encoding", encoding, "utf8 or latin1")->check(CLI::IsMember({"utf8", "latin1"}));
    app.add_flag("--as-is", as_is, "keep every value exactly as held");
    app.add_flag("--replace", replace, "remove more than half of FILE's records if INPUT has that few");
    app.add_flag("--update", update, "change the blocks INPUT names and add new ones, removing none");
    // Declared ahead of FILE, so that of two plain words the first is INPUT and the second the
    // file to change.
    app.add_option("INPUT", input, "the records to import, '-' for standard input")->required();
    add_file(&app, &file);
    const char* path = nullptr;
    int failed = parse_with_file(&app, argc, argv, file, false, &path);
    if (failed >= 0) {
        return failed;
    }
    // Has to be tested here because the parser takes each flag by itself. When all three are
    // given, --as-is is the one named.
    if (update && (as_is || replace)) {
        return usage_error(command, std::string("--update goes with neither ") +
                                        (as_is ? "--as-is" : "--replace") +
                                        ": it changes blocks as set and add do");
    }
    // The request carries pointers into `input` and `file`, which stay good because both outlive
    // the call.
    return import_command({input.c_str(), path, format, encoding, as_is, replace, update});
}

static int run_draw(const char* command, int argc, char** argv)
{
    CLI::App app;
    new_app(&app, command);
    std::string name;
    file_argument file;
    bool svg = false;
    bool fine = false;
    bool labels = false;
    app.add_option("NAME", name, "the block's name")->required();
    add_file(&app, &file);
    app.add_flag("--svg", svg, "an SVG document");
    app.add_flag("--labels", labels, "a labelled drawing");
    app.add_flag("--fine", fine, "one braille dot a pixel");
    // The path is looked for only after the flags are tested, so a wrong mix of flags is told
    // before a fault in the data file's name.
    int failed = parse(&app, argc, argv);
    if (failed >= 0) {
        return failed;
    }
    if (svg && fine) {
        return usage_error(command, "--svg and --fine cannot be used together");
    }
    if (labels && !svg) {
        return usage_error(command, "--labels goes with --svg");
    }
    const char* path = file_path(command, file, true);
    return path == nullptr ? 2 : draw_command(name.c_str(), path, svg, fine, labels);
}

static int run_book(const char* command, int argc, char** argv)
{
    CLI::App app;
    new_app(&app, command);
    file_argument file;
    std::string out;
    add_file(&app, &file);
    bool output_given = false;
    // Notes that the option was there at all, which the string can't show: `-o ""` and no -o both
    // leave `out` empty.
    app.add_option("-o,--output", out, "the HTML file")->each([&output_given](const std::string&) {
        output_given = true;
    });
    std::string paper;
    app.add_option("--paper", paper, "the paper size")->check(CLI::IsMember({"a4", "letter"}));
    std::string order = "name";
    app.add_option("--order", order, "the order of the blocks")->check(CLI::IsMember({"name", "file"}));
    int failed = parse(&app, argc, argv);
    if (failed >= 0) {
        return failed;
    }
    // Refused here because an empty name would otherwise reach book_command as a file to write. A
    // left-out -o goes on as null, which stands for standard output.
    if (output_given && out.empty()) {
        return usage_error(command, "-o needs a file name ('-' for standard output)");
    }
    const char* path = file_path(command, file, true);
    // The paper is null when none was asked for and else points into the local `paper`, so these
    // options must not be kept beyond this call. The page map starts null; print_book gives one to
    // each pass that has it.
    book_options options{paper.empty() ? nullptr : paper.c_str(), order == "file", nullptr};
    return path == nullptr ? 2 : book_command(path, output_given ? out.c_str() : nullptr, options);
}

// -f FILE or --file FILE alone, for set and add, whose FIELD=VALUE words
// take FILE as their last.
static void add_file_option(CLI::App* app, file_argument* file)
{
    app->add_option("-f,--file", file->option, "the data file");
}

static void add_side(CLI::App* app, std::string* side)
{
    // Lets only the four words through, so side_of_name is given one of them whenever `*side`
    // isn't empty. The option isn't required by itself; run_remove makes it so.
    app->add_option("--part", *side, "left, right, top or bottom")
        ->check(CLI::IsMember({"left", "right", "top", "bottom"}));
}

// A word typed on the command line as the data file's bytes (Latin-1 from
// a UTF-8 terminal), or false after saying that the data file cannot hold
// it.
static bool typed_word(const std::string& what, std::string* text)
{
    // The bytes are built apart, so a refused word leaves `*text` as it was typed, which the
    // refusal needs in order to quote it.
    std::string bytes;
    if (!typed_to_latin1(*text, console_takes_utf8(), &bytes)) {
        tell(beyond_latin1_refusal(what, *text));
        return false;
    }
    *text = bytes;
    return true;
}

// The FIELD=VALUE arguments, or false after a usage error (status 2) or a
// value no data file can hold (status 1, in `*status`).
static bool field_values(const char* command, const std::vector<std::string>& texts,
                         std::vector<field_value>* values, int* status)
{
    // `*status` is set ahead of each test, so a false return already carries the right one: 2 for
    // a word that isn't FIELD=VALUE, 1 for a value that doesn't fit. After a last good word it
    // stays at 1 although the result is true, so only a false result makes it an exit status.
    for (const std::string& text : texts) {
        field_value given;
        *status = 2;
        if (!parse_field_value(text, &given)) {
            usage_error(command, "'" + shown(text.c_str()) + "' is not FIELD=VALUE");
            return false;
        }
        *status = 1;
        if (!typed_word(given.field, &given.value)) {
            return false;
        }
        values->push_back(given);
    }
    return true;
}

static int run_set_or_add(const char* command, int argc, char** argv)
{
    CLI::App app;
    new_app(&app, command);
    std::string name;
    std::string side;
    std::vector<std::string> texts;
    file_argument file;
    app.add_option("NAME", name, "the block's name")->required();
    // Named without '=', which CLI11 takes in no option's name since 2.4;
    // the words' own refusal below names them as the usage does.
    app.add_option("FIELDS", texts, "the fields");
    add_side(&app, &side);
    long at = 0; // the row from 1; 0 for the end
    bool adding = std::strcmp(command, "add") == 0;
    // The option exists for add alone, so the parser refuses --at after set as unknown. As given
    // values must be positive, `at` at 0 can only mean that it was left out.
    if (adding) {
        app.add_option("--at", at, "the row the new block takes")->check(CLI::PositiveNumber);
    }
    add_file_option(&app, &file);
    int failed = parse(&app, argc, argv);
    if (failed >= 0) {
        return failed;
    }
    // Tested before FILE is taken off the end. With a single word the one left is always read as a
    // field, so "set main layout.dat" is refused as not being FIELD=VALUE.
    if (texts.empty()) {
        return usage_error(command, "FIELD=VALUE is required");
    }
    if (at != 0 && !side.empty()) {
        return usage_error(command, "--at goes with a new block: a structure part takes its block's place");
    }
    // FILE goes last, as it does for every command: the last word that is no FIELD=VALUE.
    if (texts.size() > 1 && texts.back().find('=') == std::string::npos) {
        // "set main length=120 layout.dat" leaves length=120 as the only field and layout.dat as
        // the file. A file whose name holds '=' isn't recognised here and has to be given with -f.
        file.positional = texts.back();
        texts.pop_back();
    }
    std::vector<field_value> values;
    // Must follow the step above, which may just have filled in `positional`; file_path then also
    // catches a file given in both ways.
    const char* path = file_path(command, file, false);
    if (path == nullptr) {
        return 2;
    }
    int status = 0;
    // The first fault ends the test, so only one is told. A name that can't be held gives 1, the
    // value field_values left behind.
    if (!field_values(command, texts, &values, &status) || !typed_word("name", &name)) {
        return status == 0 ? 1 : status;
    }
    // -1 stands for the block itself; otherwise it is the side of the structure part meant.
    int part = side.empty() ? -1 : side_of_name(side.c_str());
    // The plan is made inside the callback because it needs the first record of the list, which
    // edit_command supplies. The second argument is true only when a whole new block is added.
    return edit_command(path, adding && part < 0, [&](const block* first) {
        if (!adding) {
            return plan_set(first, name.c_str(), part, values);
        }
        // Turns the row counted from 1 into a place counted from 0: --at 3 becomes 2, and a
        // left-out --at becomes -1, the end.
        return part < 0 ? plan_add_block(first, name.c_str(), values, nullptr, at - 1)
                        : plan_add_part(first, name.c_str(), part, values);
    });
}

static int run_remove(const char* command, int argc, char** argv)
{
    CLI::App app;
    new_app(&app, command);
    std::string name;
    std::string side;
    file_argument file;
    app.add_option("NAME", name, "the block's name")->required();
    add_side(&app, &side);
    // add_side must come first, as get_option throws for an option not yet declared. Requiring the
    // part here leaves it free for set and add, which share add_side.
    app.get_option("--part")->required();
    add_file(&app, &file);
    const char* path = nullptr;
    int failed = parse_with_file(&app, argc, argv, file, false, &path);
    if (failed >= 0) {
        return failed;
    }
    if (!typed_word("name", &name)) {
        return 1;
    }
    int part = side_of_name(side.c_str());
    return edit_command(path, false,
                        [&](const block* first) { return plan_remove_part(first, name.c_str(), part); });
}

static int run_rename_or_delete(const char* command, int argc, char** argv)
{
    CLI::App app;
    new_app(&app, command);
    std::string name;
    std::string new_name;
    file_argument file;
    bool renaming = std::strcmp(command, "rename") == 0;
    // The label differs by command because the parser names it in its message when the word is
    // missing.
    app.add_option(renaming ? "OLD" : "NAME", name, "the block's name")->required();
    if (renaming) {
        app.add_option("NEW", new_name, "the new name")->required();
    }
    add_file(&app, &file);
    const char* path = nullptr;
    int failed = parse_with_file(&app, argc, argv, file, false, &path);
    if (failed >= 0) {
        return failed;
    }
    // The new name is converted only when there is one and the old one passed, so a single refusal
    // is told.
    if (!typed_word("name", &name) || (renaming && !typed_word("name", &new_name))) {
        return 1;
    }
    // Filled by the callback through its reference and read after edit_command has returned, to
    // tell how many records went.
    std::size_t removed = 0;
    int status = edit_command(path, false, [&](const block* first) {
        if (renaming) {
            return plan_rename(first, name.c_str(), new_name.c_str());
        }
        edit_plan plan = plan_delete(first, name.c_str());
        // The difference between the records the change takes out and those it puts back: 3 before
        // and none after count as 3 deleted.
        removed = plan.change.before.size() - plan.change.after.size();
        return plan;
    });
    // Said only after success, since the count comes from a plan that may not have been carried
    // out. A rename gives no count.
    if (status == 0 && !renaming) {
        tell("deleted " + counted(static_cast<long>(removed), "record") + " named " +
             quoted_value(wanted_name(name.c_str())));
    }
    return status;
}

static int run_edit(const char* command, int argc, char** argv)
{
    CLI::App app;
    new_app(&app, command);
    std::string log;
    file_argument file;
    app.add_option("--log", log, "append each edit to LOG as a command line");
    add_file(&app, &file);
    const char* path = nullptr;
    int failed = parse_with_file(&app, argc, argv, file, false, &path);
    if (failed >= 0) {
        return failed;
    }
#if defined(RAILBLOCKS_EDITOR)
    // An empty LOG, given or left out, goes on as null, which stands for no log.
    return editor_command(path, log.empty() ? nullptr : log.c_str());
#else
    // The arguments are parsed in this build too, so a wrong command line gets its own usage error
    // and only a sound one gets this answer.
    tell(no_editor());
    return 2;
#endif
}

static int run_serve(const char* command, int argc, char** argv)
{
    CLI::App app;
    new_app(&app, command);
    serve_options options;
    file_argument file;
    // Bound straight to `options`, so a left-out option keeps the default that serve_options sets.
    // A --port 0 is refused by the range.
    app.add_option("--port", options.port, "the port to listen on")->check(CLI::Range(1, 65535));
    app.add_option("--listen", options.address, "the address to listen on");
    app.add_flag("--open", options.open, "start the browser on it");
    add_file(&app, &file);
    const char* path = nullptr;
    int failed = parse_with_file(&app, argc, argv, file, false, &path);
    if (failed >= 0) {
        return failed;
    }
    // The path may point into `file`, which lives in this function and so stays good for as long
    // as the server runs.
    return serve_command(path, options);
}

// The row of an edit command: its name, words, summary and help the edit
// verb's, run by `run`.
static command_entry edit_entry(verb_kind kind, int (*run)(const char*, int, char**))
{
    // The row takes over the verb's text pointers and not the characters, so those texts must live
    // as long as the table. Taking them from the verb keeps this usage and the verb's own words
    // the same.
    const edit_verb& verb = edit_verb_of(kind);
    return {verb.name, verb.words, verb.summary, verb.help, run, nullptr};
}

// The commands: each its arguments and summary as the usage lists them,
// its help, and what runs it, in the order the usage lists them.
static const command_entry commands[] = {
    {"list", "[FILE]", "the records of FILE as a table", list_help, run_file_command, nullptr},
    {"check", "[FILE]", "every problem of FILE, one a line", check_help, run_file_command, nullptr},
    {"export", "[--format csv|tsv|json] [--separator ';'] [--words] [FILE]",
     "the records of FILE on standard output", export_help, run_export, nullptr},
    {"import", "[--format F] [--encoding E] [--as-is] [--replace|--update] INPUT [FILE]",
     "replace FILE with the records of INPUT", import_help, run_import, nullptr},
    {"draw", "NAME [FILE] [--svg [--labels]] [--fine]", "the diagram of block NAME on standard output",
     draw_help, run_draw, nullptr},
    {"book", "[FILE] [-o OUT] [--paper P] [--order O]", "a layout book to print, as HTML or PDF", book_help,
     run_book, nullptr},
    edit_entry(VERB_SET, run_set_or_add),
    edit_entry(VERB_ADD, run_set_or_add),
    edit_entry(VERB_REMOVE, run_remove),
    edit_entry(VERB_RENAME, run_rename_or_delete),
    edit_entry(VERB_DELETE, run_rename_or_delete),
#if defined(RAILBLOCKS_EDITOR)
    {"edit", "[--log LOG] [FILE]", "the full-screen editor", edit_help, run_edit, edit_keys_help},
#else
    {"edit", "[--log LOG] [FILE]", "the full-screen editor: not in this build (see serve)", edit_absent_help,
     run_edit, no_editor_help},
#endif
    {"serve", "[--port P] [--listen A] [--open] [FILE]", "the layout in a browser", serve_help, run_serve,
     nullptr},
    {"recover", "--list | RECOVERY [FILE]", "unsaved work kept aside: name it, or take it into FILE",
     recover_help, run_recover, nullptr},
    {"help", "[COMMAND]", "explain a command", help_help, run_help, nullptr},
};

static const command_entry* find_command(const char* name)
{
    // Searches in table order and needs the exact word, so "List" isn't found. Null tells the
    // caller that the word is no command, and each caller gives that its own meaning.
    for (const command_entry& entry : commands) {
        if (std::strcmp(entry.name, name) == 0) {
            return &entry;
        }
    }
    return nullptr;
}

static std::string usage_text()
{
    std::string text = usage_head;
    for (const command_entry& entry : commands) {
        std::string name = entry.name;
        std::string arguments = entry.arguments;
        text += "  " + name;
        // Pads the name to 7 characters: "list" gets 3 blanks and "import" 1. A name of 7 or more
        // still gets one, and the test keeps the unsigned difference from wrapping around.
        text.append(name.size() < 7 ? 7 - name.size() : 1, ' ');
        text += arguments;
        // Pads the arguments to 34 with at least two blanks before the summary. "[FILE]" has 6
        // characters and gets 28, 32 get exactly 2, and anything longer gets 2 and pushes its
        // summary to the right.
        text.append(arguments.size() + 2 > 34 ? 2 : 34 - arguments.size(), ' ');
        text += std::string(entry.summary) + "\n";
    }
    return text + usage_tail;
}

bool is_command_name(const char* word)
{
    return find_command(word) != nullptr;
}

const char* program_file_argument(int argc, char** argv)
{
    // A file named by -f is taken without a look at whether it exists, unlike the bare word below.
    // '-' is left out, and dispatch explains why it is refused.
    if (argc == 3 && is_option(argv[1], "-f", "--file") && std::strcmp(argv[2], "-") != 0) {
        return argv[2];
    }
    // A command's name wins over a file of the same name, so a data file called "list" can only be
    // opened with -f.
    if (argc == 2 && argv[1][0] != '-' && !is_command_name(argv[1])) {
        file_identity identity{};
        // A word that names no file gives null and not an error, since dispatch has the message
        // for an unknown command.
        return file_identity_of(argv[1], &identity) ? argv[1] : nullptr;
    }
    return nullptr;
}

static int dispatch(int argc, char** argv)
{
    // Needs argc of at least 2; nothing here tests for a missing first argument.
    const char* command = argv[1];
    if (is_option(command, "-h", "--help") || is_option(command, "-V", "--version")) {
        if (argc > 2) {
            return usage_error(nullptr, std::string("unexpected argument '") + shown(argv[2]) + "'");
        }
        // Tells the two options apart by one letter: -V has its 'V' at index 1 and --version its
        // 'v' at index 2, where -h has the closing NUL and --help an 'h'. The usage text is a
        // temporary that lives until `answer` has returned.
        return answer(command[1] == 'V' || command[2] == 'v' ? "railblocks " RAILBLOCKS_VERSION "\n"
                                                             : usage_text().c_str());
    }
    if (is_option(command, "-f", "--file") && argc == 3 && std::strcmp(argv[2], "-") == 0) {
        return usage_error(nullptr, "the menu program reads its answers from standard input, so '-' cannot "
                                    "be its data file");
    }
    // Comes after the case of '-', which has a reason of its own. A count of 2 means the name is
    // missing; "-f a.dat list" has words behind the file and is told to put -f after the command.
    if (is_option(command, "-f", "--file")) {
        return usage_error(nullptr, argc == 2 ? std::string(command) + " needs the data file's name"
                                              : std::string("-f FILE takes nothing after it; a command "
                                                            "takes -f after its name"));
    }
    const command_entry* entry = find_command(command);
    if (entry == nullptr) {
        // Only a word without a leading '-' could have been meant as a data file, so only that
        // message adds that no such file was found.
        bool option = command[0] == '-';
        return usage_error(nullptr, std::string(option ? "unexpected argument '" : "unknown command '") +
                                        shown(command) + "'" +
                                        (option ? "" : ", and no data file has that name"));
    }
    // Asked before the command runs, so its help is shown even when required arguments are missing
    // or others are wrong.
    if (wants_help(argc, argv)) {
        return answer_help(entry);
    }
    return entry->run(command, argc, argv);
}

int run_command(int argc, char** argv)
{
    // Nothing a command meets ends the program unexplained: it fails whole, before it writes.
    try {
        // Parser faults and usage errors come back as ordinary statuses; the handlers below are
        // for exceptions that no command caught.
        return dispatch(argc, argv);
    } catch (const std::bad_alloc&) {
        // bad_alloc is itself a std::exception, so its handler has to stand first or the general
        // one would take it.
        tell("out of memory; nothing was changed");
    } catch (const std::exception& error) {
        tell(std::string("cannot go on: ") + shown(error.what()) + "; nothing was changed");
    }
    return 2;
}
