/*
 * Turns one typed line into an edit of the session, a save, a copy or the end of the run.
 * `run_editor_line` splits the line, settles the file verbs itself and hands edit verbs to
 * `edit_by_words`, which sorts the words, finds the block they mean and asks for an `edit_plan`.
 * `made` then refuses with the plan's reason or passes the plan to `session_make` with its command
 * lines. Refusals travel in the session's message, and its cursor stands in for a name left out.
 */
#include "editor/editor_commands.h"

#include <algorithm>
#include <cstring>

#include "blocks/fields.h"
#include "blocks/relation.h"
#include "blocks/rules.h"
#include "editor/editor_form.h"
#include "session/edit_verbs.h"
#include "text/convert.h"
#include "text/latin1.h"

// Walks the line once, keeping the open quote and the word so far. Quotes are dropped and join
// what they touch, so a'b c'd is the one word ab cd; inside one kind of quote the other is plain
// text. Nothing escapes a quote.
bool command_words(const std::string& line, std::vector<std::string>* words, std::string* why)
{
    words->clear();
    std::string word;
    bool in_word = false;
    char quote = 0;
    for (char c : line) {
        if (quote != 0) {
            if (c == quote) {
                quote = 0;
            } else {
                word += c;
            }
        } else if (c == '\'' || c == '"') {
            quote = c;
            // An opening quote begins a word by itself, so '' gives an empty word where blanks
            // alone give none.
            in_word = true;
        } else if (c == ' ' || c == '\t') {
            if (in_word) {
                words->push_back(word);
            }
            word.clear();
            in_word = false;
        } else {
            word += c;
            in_word = true;
        }
    }
    if (quote != 0) {
        *why = std::string("a quote (") + quote + ") is left open";
        return false;
    }
    if (in_word) {
        words->push_back(word);
    }
    return true;
}

namespace {

// An edit command's words, read: the name (empty when left out), the
// side of --part (-1 when none), the other words and the FIELD=VALUEs.
struct edit_words {
    std::string name;
    int side;
    std::vector<std::string> rest;
    std::vector<field_value> values;
};

} // namespace

// Reads the words after the command.  Returns false with the reason.
static bool read_edit_words(const std::vector<std::string>& words, edit_words* out, std::string* why)
{
    *out = edit_words{"", -1, {}, {}};
    for (std::size_t i = 1; i < words.size(); ++i) {
        const std::string& word = words[i];
        if (word == "--part" || word == "-p") {
            if (i + 1 == words.size() || side_of_name(words[i + 1].c_str()) < 0) {
                *why = "--part needs a side: left, right, top or bottom";
                return false;
            }
            if (out->side >= 0) {
                *why = "--part is given twice";
                return false;
            }
            out->side = side_of_name(words[++i].c_str());
            continue;
        }
        field_value given;
        // A word with an = is either a value or an error, so it is not taken for a block's name.
        if (word.find('=') != std::string::npos && parse_field_value(word, &given)) {
            out->values.push_back(given);
        } else if (word.find('=') != std::string::npos) {
            *why = "'" + shown(word.c_str()) + "' is not FIELD=VALUE";
            return false;
        } else {
            out->rest.push_back(word);
        }
    }
    return true;
}

static editor_command_outcome refused(edit_session* session, const std::string& why)
{
    session->message = why;
    return EDITOR_COMMAND_REFUSED;
}

// Makes the edit `plan`, whose command lines `lines_of` gives: asked only
// of a plan that stands, as a refused one may name no field or record.
template <class Lines>
static editor_command_outcome made(edit_session* session, const edit_plan& plan, Lines lines_of)
{
    if (!plan.done) {
        return refused(session, plan.refusal);
    }
    // The lines are made as an argument, so before `session_make` runs: they read the records as
    // they stand before the edit.
    return session_make(session, plan, lines_of()) ? EDITOR_COMMAND_DONE : EDITOR_COMMAND_REFUSED;
}

// The block an edit command means: the one named, or the one under the
// cursor (and for `part_of_cursor`, the part under it, when no side is
// given).  Returns false with the reason.
static bool meant_block(edit_session* session, edit_words* words, bool part_of_cursor, std::string* name,
                        long* place)
{
    *place = -1;
    // A name given leaves `place` at -1 and the side as typed: the cursor has no say, not even
    // about the part.
    if (!words->rest.empty()) {
        *name = wanted_name(words->rest.front().c_str());
        // The name is taken out, so that what stays in `rest` is a word too many.
        words->rest.erase(words->rest.begin());
        return true;
    }
    cursor_target at{};
    if (!session_target(session, &at)) {
        return false;
    }
    *name = at.name;
    *place = at.place;
    if (part_of_cursor && words->side < 0) {
        words->side = at.side;
    }
    return true;
}

// The record of the block `name` (at `place`, when not -1) of `side`: the
// block's own or its part's, whose values put it back.
static const block* part_record(const edit_session* session, const std::string& name, int side, long place)
{
    // For a part, `place` is compared with its owner's row: with place 4, the part at row 6
    // matches when its `owner_index` is 4, and row 4 matches as the block itself. Without a place
    // the name decides, and the first match in row order is returned.
    for (long row = 0; row < session_records(session); ++row) {
        record_role role = index_role(session->index, row);
        const block* owner = role.owner != nullptr ? role.owner : role.record;
        bool block_meant =
            place >= 0 ? (role.side < 0 ? row : role.owner_index) == place : wanted_name(owner->name) == name;
        if (block_meant && role.side == side && (side >= 0 || role.owner == nullptr)) {
            return role.record;
        }
    }
    return nullptr;
}

// The order of steps matters: the rename's new name comes off the words before `meant_block` takes
// the first of them, and words left over are judged once both are gone. A failure found here
// returns through `refused` before a plan is made, so the records stay as they were.
static editor_command_outcome edit_by_words(edit_session* session, const edit_verb& meant,
                                            const std::vector<std::string>& words)
{
    const std::string& verb = words[0];
    edit_words read{};
    std::string why;
    if (!read_edit_words(words, &read, &why)) {
        return refused(session, verb + ": " + why);
    }
    // As the command line refuses it: a part named to a verb of whole blocks would be passed by.
    if (read.side >= 0 && (meant.takes & TAKES_PART) == 0) {
        return refused(session, verb + ": unexpected argument '--part'");
    }
    std::string name;
    long place = -1;
    const block* first = session->file.list;
    const list_index* known = &session->index;
    bool adding = meant.kind == VERB_ADD;
    // A new block's name must be typed, as the cursor can only give an existing one. An add with a
    // side goes on below, where the block named is the part's owner.
    if (adding && read.side < 0) {
        if (read.rest.empty()) {
            return refused(session, "add: the new block needs a name (:add NAME FIELD=VALUE...)");
        }
        name = wanted_name(read.rest.front().c_str());
        return made(session, plan_add_block(first, name.c_str(), read.values, known),
                    [&] { return add_lines(name, -1, read.values); });
    }
    std::string new_name;
    if ((meant.takes & TAKES_NEW_NAME) != 0) {
        // One word: the new name of the block under the cursor; two: the old name and the new.
        if (read.rest.empty() || read.rest.size() > 2) {
            return refused(session, "rename: give the new name (:rename [OLD] NEW)");
        }
        new_name = wanted_name(read.rest.back().c_str());
        // With `:rename A B`, B goes and A stays for `meant_block` to take; with `:rename B`
        // nothing stays, and the cursor's block is meant.
        read.rest.pop_back();
    }
    bool on_part = (meant.takes & TAKES_PART) != 0 && !adding;
    if (!meant_block(session, &read, on_part, &name, &place)) {
        return refused(session, verb + ": there is no record to act on");
    }
    // A word the command has no place for is refused, as the command line refuses it.
    bool takes_fields = (meant.takes & TAKES_FIELDS) != 0;
    if (!takes_fields && (!read.rest.empty() || !read.values.empty())) {
        const std::string& extra = !read.rest.empty()
                                       ? read.rest.front()
                                       : read.values.front().field + "=" + read.values.front().value;
        return refused(session, verb + ": unexpected argument '" + shown(extra.c_str()) + "'");
    }
    if (meant.kind == VERB_RENAME) {
        return made(session, plan_rename(first, name.c_str(), new_name.c_str(), known, place),
                    [&] { return rename_lines(name, new_name); });
    }
    if (!read.rest.empty()) {
        return refused(session, verb + ": '" + shown(read.rest.front().c_str()) + "' is not FIELD=VALUE");
    }
    if (meant.kind == VERB_DELETE) {
        edit_plan plan = plan_delete(first, name.c_str(), known, place);
        return made(session, plan, [&] { return delete_lines(name, plan.change); });
    }
    // The side may have been typed or have come from the cursor in `meant_block`; -1 means neither
    // gave one.
    if ((meant.takes & NEEDS_PART) != 0 && read.side < 0) {
        return refused(session, verb + ": --part SIDE names the part to " + verb);
    }
    if (meant.kind == VERB_REMOVE) {
        // The part is looked up while it is still in the list, as `remove_lines` makes its lines
        // from that record.
        const block* part = part_record(session, name, read.side, place);
        edit_plan plan = plan_remove_part(first, name.c_str(), read.side, known, place);
        return made(session, plan,
                    [&] { return part != nullptr ? remove_lines(name, read.side, part) : edit_lines{}; });
    }
    if (read.values.empty()) {
        return refused(session, verb + ": give the fields as FIELD=VALUE");
    }
    if (adding) {
        return made(session, plan_add_part(first, name.c_str(), read.side, read.values, known, place),
                    [&] { return add_lines(name, read.side, read.values); });
    }
    edit_plan plan = plan_set(first, name.c_str(), read.side, read.values, known, place);
    return made(session, plan, [&] { return set_lines(name, read.side, read.values, plan.change); });
}

// File verbs are tried first, edit verbs last. The number of words settles what `w` means: one
// saves, two write a copy, and more are refused.
editor_command_outcome run_editor_line(edit_session* session, const std::string& line)
{
    std::vector<std::string> words;
    std::string why;
    if (!command_words(line, &words, &why)) {
        return refused(session, why);
    }
    if (words.empty()) {
        return EDITOR_COMMAND_DONE;
    }
    const std::string& verb = words[0];
    bool writes = verb == "w" || verb == "w!";
    bool saves_as = verb == "saveas" || verb == "saveas!";
    if (saves_as && words.size() != 2) {
        return refused(session, verb + " needs one file name: :saveas NAME");
    }
    if ((writes || saves_as) && words.size() == 2) {
        const char* name = words[1].c_str();
        // Only w, w!, saveas and saveas! get here, so a last ! always asks to write over a file.
        bool over = verb.back() == '!';
        copy_outcome outcome =
            saves_as ? session_save_as(session, name, over) : session_write_copy(session, name, over);
        if (outcome == copy_outcome::THERE_ALREADY) {
            session->message += ": :" + verb + "! " + shown(name) + " writes over it";
        }
        return outcome == copy_outcome::WRITTEN ? EDITOR_COMMAND_DONE : EDITOR_COMMAND_REFUSED;
    }
    bool file_verb = writes || verb == "q" || verb == "q!" || verb == "wq" || verb == "x";
    if (file_verb && words.size() > 1) {
        // A `w` of two words has returned above, so here it has at least three and the first one
        // too many is `words[2]`; for the other verbs it is `words[1]`.
        return refused(session, verb + ": unexpected argument '" + shown(words[writes ? 2 : 1].c_str()) +
                                    "'" + (writes ? "" : " (:w NAME writes a copy)"));
    }
    if (writes) {
        return session_save(session) ? EDITOR_COMMAND_DONE : EDITOR_COMMAND_REFUSED;
    }
    if (verb == "q") {
        return session->modified
                   ? refused(session,
                             "there are unsaved changes: :wq saves them and quits, :q! quits without saving")
                   : EDITOR_COMMAND_QUIT;
    }
    if (verb == "q!") {
        return EDITOR_COMMAND_QUIT;
    }
    if (verb == "wq" || verb == "x") {
        // A save that fails keeps the editor open, so the unsaved changes are not dropped.
        return session_save(session) ? EDITOR_COMMAND_QUIT : EDITOR_COMMAND_REFUSED;
    }
    const edit_verb* meant = edit_verb_named(verb);
    if (meant != nullptr) {
        return edit_by_words(session, *meant, words);
    }
    return refused(session, "unknown command '" + shown(verb.c_str()) + "': " + edit_verb_names(", ") +
                                ", w, w NAME, w! NAME, saveas NAME, q, q!, wq");
}
