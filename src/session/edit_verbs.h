// The commands that edit a layout, as one table: set, add, remove, rename
// and delete, each its name, its words and summary as the usage lists
// them, its help, and what it takes.  The command line and the editor's
// `:` line both take their edit verbs from here.
#pragma once

#include <span>
#include <string>

enum verb_kind {
    VERB_SET,
    VERB_ADD,
    VERB_REMOVE,
    VERB_RENAME,
    VERB_DELETE,
};

// What a verb takes beside the block's name.
enum verb_takes : unsigned {
    TAKES_FIELDS = 1U,   // FIELD=VALUE words, one at least
    TAKES_PART = 2U,     // --part SIDE: a structure part of the block
    NEEDS_PART = 4U,     // and --part must be given
    TAKES_NEW_NAME = 8U, // a second name, the block's new one
};

struct edit_verb {
    verb_kind kind;
    const char* name;    // "set"
    const char* words;   // its words on the command line: "NAME [--part SIDE] FIELD=VALUE... [FILE]"
    const char* summary; // what it does, as the usage lists it
    const char* help;    // its help, "{rules}" standing for the rules of a value
    unsigned takes;      // verb_takes
};

// Every edit verb, in the order the usage lists them.  This function
// can't fail.
std::span<const edit_verb> edit_verbs();

// The verb of `kind`.  This function can't fail.
const edit_verb& edit_verb_of(verb_kind kind);

// The verb named `name` exactly, or null.  This function can't fail.
const edit_verb* edit_verb_named(const std::string& name);

// The verbs' names as a list, `last` before the last one: with " and ",
// "set, add, remove, rename and delete".  This function can't fail, but
// for memory.
std::string edit_verb_names(const char* last);
