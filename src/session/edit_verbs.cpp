/*
 * Holds the fixed table of the layout-editing commands and answers lookups in it: the whole table,
 * the row of a kind, the row of a name, and the names joined into one phrase. Each row ties a
 * command to its help text and to the flags of what it takes. The table is static and constant, so
 * the references and pointers handed out stay valid and the caller frees nothing.
 */
#include "session/edit_verbs.h"

#include <string_view>

// The text put in place of "{rules}" must end its own last line: no newline follows the mark, so
// "cross_exists=0" would otherwise run on behind it.
static const char set_help[] =
    "Usage: railblocks set NAME [--part SIDE] FIELD=VALUE... [FILE]\n"
    "Changes fields of the block NAME, or with --part (left, right, top or bottom)\n"
    "of its structure part of that side, by the CSV column names of export:\n"
    "length, unit, through_signal, through_speed, through_direction, and\n"
    "cross_, left_to_top_, right_to_top_, left_to_bottom_ and right_to_bottom_\n"
    "with exists, signal, speed and direction.  Every value is checked by the\n"
    "rules the dialogues apply:\n"
    "{rules}"
    "cross_exists=0 clears the cross track's values and through_signal=CTC its\n"
    "direction.  Silent when done; a refused edit changes nothing, says why and\n"
    "exits with 1.\n"
    "\n"
    "Example:\n"
    "  railblocks set main --part left through_speed=40 layout.dat\n";

// --at has no flag in verb_takes; the table names it only in this verb's words.
static const char add_help[] =
    "Usage: railblocks add NAME [--part SIDE | --at ROW] FIELD=VALUE... [FILE]\n"
    "Adds the block NAME at the end of FILE (created when missing), or with\n"
    "--at at row ROW of list's table (from 1), where a block begins, or with\n"
    "--part a structure part on a free side of the block NAME, in its place.\n"
    "length, unit, through_signal and through_speed are required, and\n"
    "through_direction under ABS; every other field is 0 unless given.\n"
    "\n"
    "Example:\n"
    "  railblocks add spur length=120 unit=FEET through_signal=ABS through_speed=10 through_direction=3\n";

// --part is optional for `set` and `add`, but this verb's row carries NEEDS_PART as well.
static const char remove_help[] =
    "Usage: railblocks remove NAME --part SIDE [FILE]\n"
    "Removes the structure part of SIDE (left, right, top or bottom) of the block\n"
    "NAME and clears the block's flag for that side.\n"
    "\n"
    "Example:\n"
    "  railblocks remove main --part top layout.dat\n";

static const char rename_help[] = "Usage: railblocks rename OLD NEW [FILE]\n"
                                  "Gives the block OLD and its structure parts the name NEW (one word of at\n"
                                  "most 11 characters, kept in capitals), which no record may have already.\n"
                                  "\n"
                                  "Example:\n"
                                  "  railblocks rename yard depot layout.dat\n";

static const char delete_help[] =
    "Usage: railblocks delete NAME [FILE]\n"
    "Deletes every record named NAME, as the menu's Delete does: the block with\n"
    "its structure parts, and any other record of that name, and says how many\n"
    "records went.\n"
    "\n"
    "Example:\n"
    "  railblocks delete yard layout.dat\n";

// In the order the usage lists them.
static const edit_verb verbs[] = {
    {VERB_SET, "set", "NAME [--part SIDE] FIELD=VALUE... [FILE]",
     "change fields of a block or of one of its parts", set_help, TAKES_FIELDS | TAKES_PART},
    {VERB_ADD, "add", "NAME [--part SIDE | --at ROW] FIELD=VALUE... [FILE]",
     "add a block, or a structure part on a free side", add_help, TAKES_FIELDS | TAKES_PART},
    {VERB_REMOVE, "remove", "NAME --part SIDE [FILE]", "remove a block's structure part", remove_help,
     TAKES_PART | NEEDS_PART},
    {VERB_RENAME, "rename", "OLD NEW [FILE]", "rename a block with its parts", rename_help, TAKES_NEW_NAME},
    {VERB_DELETE, "delete", "NAME [FILE]", "delete every record of the name NAME", delete_help, 0U},
};

std::span<const edit_verb> edit_verbs()
{
    return verbs;
}

const edit_verb& edit_verb_of(verb_kind kind)
{
    // The kind is the index, so the rows must stand in the order of verb_kind: VERB_RENAME is 3
    // and finds the fourth row, "rename". A verb added at different places in the two would hand
    // out another verb's row.
    return verbs[kind];
}

const edit_verb* edit_verb_named(const std::string& name)
{
    for (const edit_verb& verb : verbs) {
        // Compares the whole text, case included: "Set" and "se" both end at the null below.
        if (name == verb.name) {
            return &verb;
        }
    }
    return nullptr;
}

std::string edit_verb_names(const char* last)
{
    std::string names;
    for (const edit_verb& verb : verbs) {
        bool is_last = &verb == &verbs[std::size(verbs) - 1];
        // The first name gets no separator, as `names` is still empty, and the last row is known
        // by its address: " or " gives "set, add, remove, rename or delete".
        names += std::string(names.empty() ? "" : is_last ? last : ", ") + verb.name;
    }
    return names;
}
