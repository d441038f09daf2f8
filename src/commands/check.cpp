/*
 * Finds the problems of a data file in three passes that add to one list. While the file loads,
 * observe_line turns what the loader reports of each line into messages and notes which line each
 * record came from. Then check_values judges each record by itself, and check_structure judges how
 * blocks and their structure parts fit together. Both need the noted lines, so they can run only
 * after the load. check_file sorts the result by line, and check_command prints it and picks the
 * exit status.
 */
#include "commands/check.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <unordered_map>

#include "commands/common.h"
#include "datafile/datafile.h"
#include "datafile/line_format.h"

namespace {

// What the loader told of each record: its line, and how many fields it held.
struct record_line {
    long line;
    // Fields the line didn't hold aren't judged later, so that a short line is reported as missing
    // fields and not also for the values left in them.
    int fields;
};

// Handed to the loader as the observer's context, so it must live until the load ends. The map is
// keyed by the record's address, which stays good until the file is closed.
struct check_state {
    std::vector<file_problem>* problems;
    std::unordered_map<const block*, record_line> records;
};

} // namespace

static std::string field_label(int field)
{
    // Fields are counted from 0 in the code and from 1 in messages: field 3 is shown as "field 4"
    // with its name.
    return "field " + std::to_string(field + 1) + " (" + field_name(field) + ")";
}

static std::string problem_text(const line_problem& problem)
{
    std::string field = field_label(problem.field);
    switch (problem.kind) {
    case PROBLEM_MISSING:
        return field + " is missing";
    case PROBLEM_NOT_A_NUMBER:
        return field + " is not a number";
    case PROBLEM_NOT_FINITE:
        return field + " is too large for a length";
    case PROBLEM_CUT:
        // Field 0 holds up to 11 characters; the other text field, the unit, holds 7.
        return field + " is longer than " + (problem.field == 0 ? "11" : "7") + " characters and was cut";
    case PROBLEM_WRAPPED:
        return field + " does not fit 16 bits";
    case PROBLEM_TOO_LONG:
        return field + " is too long to be read in full";
    case PROBLEM_TEXT_AFTER:
        return "text after the last field is not read";
    case PROBLEM_NUL_BYTE:
        return "a NUL byte";
    }
    return "unreadable";
}

// Called for lines with and without a record. The later passes look records up with at(), which
// throws for one that is missing, so each record of the list has to be noted here.
static void observe_line(void* context, long line, const line_report* report, const block* record)
{
    auto* state = static_cast<check_state*>(context);
    if (report->blank) {
        state->problems->push_back({line, "a blank line"});
    }
    for (int i = 0; i < report->count; ++i) {
        state->problems->push_back({line, problem_text(report->problems[i])});
    }
    if (record != nullptr) {
        state->records[record] = {line, report->fields};
    }
}

// ---- values the dialogues never give -----------------------------------------

namespace {

// What expect_range needs to place a message: the list, the record's line and the number of fields
// read.
struct value_check {
    std::vector<file_problem>* problems;
    long line;
    int fields; // only the fields read are judged
};

} // namespace

// Adds a message when `value` lies outside `low` to `high`, both ends allowed. Speed 61 "is
// outside 5 to 60", but where both ends are equal, as for a direction under CTC, the text is "must
// be 0". `why` follows with its own leading blank.
static void expect_range(value_check* c, int field, int value, int low, int high, const std::string& why = "")
{
    if (field >= c->fields || (value >= low && value <= high)) {
        return;
    }
    std::string range = low == high ? "must be " + std::to_string(low)
                                    : "is outside " + std::to_string(low) + " to " + std::to_string(high);
    c->problems->push_back(
        {c->line, std::string(field_name(field)) + " " + std::to_string(value) + " " + range + why});
}

// Expects signal, speed and direction in three fields in a row from `first_field`. A signal that
// is neither 0 nor 1 is reported alone, because the range of the direction depends on it.
static void check_signalled_track(value_check* c, int first_field, int signal, int speed, int direction,
                                  const char* directions)
{
    expect_range(c, first_field, signal, 0, 1, " (1 is CTC, 0 is ABS)");
    expect_range(c, first_field + 1, speed, 5, 60);
    if (signal == 1) {
        expect_range(c, first_field + 2, direction, 0, 0, " under CTC");
    } else if (signal == 0) {
        expect_range(c, first_field + 2, direction, 1, 3, std::string(" under ABS (") + directions + ")");
    }
}

static void check_values(value_check* c, const block* r)
{
    bool has_lower = false;
    for (const char* p = r->name; *p != '\0'; ++p) {
        // Only a to z count here; accented Latin-1 letters raise no message.
        has_lower = has_lower || (*p >= 'a' && *p <= 'z');
    }
    if (has_lower) {
        c->problems->push_back({c->line, "name '" + shown(r->name) +
                                             "' holds lower-case letters, so the menu can never find it"});
    }
    // The unit is field 2, so it has been read only when at least three fields were.
    if (c->fields > 2 && std::strcmp(r->unit, "FEET") != 0 && std::strcmp(r->unit, "METER") != 0) {
        c->problems->push_back({c->line, "unit '" + shown(r->unit) + "' is neither FEET nor METER"});
    }
    // Written as the negation of the good range so that a NaN, for which both comparisons are
    // false, is reported as well.
    if (c->fields > 1 && !(r->length >= 100.0F && r->length <= 10000.0F)) {
        char text[64];
        std::size_t size = format_length(r->length, text);
        c->problems->push_back({c->line, "length " + std::string(text, size) + " is outside 100 to 10000"});
    }
    check_signalled_track(c, 3, r->through_signal, r->through_speed, r->through_direction,
                          "1 left to right, 2 right to left, 3 both");
    // In the order of fields 6 to 9; check_structure counts on the same order.
    const std::int16_t flags[4] = {r->left_part, r->right_part, r->top_part, r->bottom_part};
    for (int side = 0; side < 4; ++side) {
        expect_range(c, 6 + side, flags[side], 0, 1);
    }
    const side_track* tracks[5] = {&r->cross, &r->left_to_top, &r->right_to_top, &r->left_to_bottom,
                                   &r->right_to_bottom};
    for (int i = 0; i < 5; ++i) {
        // Each side track takes four fields from field 10 on, so track 2, right_to_top, has fields
        // 18 to 21: exists, signal, speed, direction.
        int field = 10 + 4 * i;
        const side_track* t = tracks[i];
        expect_range(c, field, t->exists, 0, 1);
        // A track that doesn't exist must hold zeros. When `exists` is neither 0 nor 1 its other
        // fields aren't judged, as it is unclear which rule applies.
        if (t->exists == 0) {
            expect_range(c, field + 1, t->signal, 0, 0, " when the side track does not exist");
            expect_range(c, field + 2, t->speed, 0, 0, " when the side track does not exist");
            expect_range(c, field + 3, t->direction, 0, 0, " when the side track does not exist");
        } else if (t->exists == 1) {
            check_signalled_track(c, field + 1, t->signal, t->speed, t->direction,
                                  "1 top to bottom, 2 bottom to top, 3 both");
        }
    }
}

// ---- how blocks and parts fit together ---------------------------------------

static int set_flags(const block* r)
{
    // Counts flags that aren't zero, odd values such as 7 included, and gives 0 to 4.
    return (r->left_part != 0) + (r->right_part != 0) + (r->top_part != 0) + (r->bottom_part != 0);
}

static void check_structure(const std::vector<record_role>& roles, const check_state& state,
                            std::vector<file_problem>* problems)
{
    std::unordered_map<std::string, const block*> first_block;
    for (const record_role& role : roles) {
        const block* r = role.record;
        long line = state.records.at(r).line;
        std::string name = shown(r->name);
        if (role.side >= 0) {
            // The opposite of left, right, top, bottom: a left part (side 0) must have its right
            // flag (side 1, field 7) set to 1.
            static const int back_side[4] = {1, 0, 3, 2};
            int back = back_side[role.side];
            if (record_integer(r, 6 + back) != 1) {
                problems->push_back({line, std::string("the ") + side_name(role.side) +
                                               " structure part of " + name + " has its " +
                                               field_name(6 + back) +
                                               ", which points back at the block, not set to 1"});
            }
            continue;
        }
        // emplace keeps the entry that is there, so the map holds the first block of each name and
        // `earlier` leads to it. Structure parts never get this far and so never claim a name.
        auto [earlier, inserted] = first_block.emplace(r->name, r);
        // A lone record of a used name with one side flag is a part that lost its block's flag.
        if (!inserted && set_flags(r) == 1) {
            problems->push_back({line, "a structure part of " + name + " that no block's flag points at"});
            continue;
        }
        // Not the end of the checks for this record: a second block of a name can get this message
        // and the next one.
        if (role.missing_side >= 0) {
            problems->push_back({line, "block " + name + " has its " + field_name(6 + role.missing_side) +
                                           " set, but no structure part of that name follows"});
        }
        if (!inserted) {
            problems->push_back({line, "a second block named " + name +
                                           ", which Display never finds (it finds the one on line " +
                                           std::to_string(state.records.at(earlier->second).line) + ")"});
        }
    }
}

bool check_file(const char* path, std::vector<file_problem>* problems, long* lines)
{
    // `problems` is only added to, so what the caller already has in it is kept and sorted in with
    // the rest.
    check_state state{problems, {}};
    command_file file{};
    if (!open_command_file(path, false, true, &file, observe_line, &state)) {
        return false;
    }
    const load_report& loaded = file.file.loaded;
    if (loaded.after_mark != 0) {
        problems->push_back({loaded.mark_line, "text after the end mark (Ctrl-Z) is not read"});
    }
    std::vector<record_role> roles = roles_of(file.list);
    for (const record_role& role : roles) {
        const record_line& where = state.records.at(role.record);
        value_check c{problems, where.line, where.fields};
        check_values(&c, role.record);
    }
    check_structure(roles, state, problems);
    // Stable, so that within one line the loader's messages stay first, then those on values, then
    // those on structure.
    std::stable_sort(problems->begin(), problems->end(),
                     [](const file_problem& a, const file_problem& b) { return a.line < b.line; });
    *lines = loaded.lines;
    // Closed last, because `roles` and the keys of `state.records` point at records of this file
    // and `loaded` refers into it.
    close_command_file(&file);
    return true;
}

// Returns 0 for no problems, 1 when some were printed, and 2 when the file can't be read or the
// output can't be written.
int check_command(const char* path)
{
    std::vector<file_problem> problems;
    long lines = 0;
    if (!check_file(path, &problems, &lines)) {
        return 2;
    }
    if (problems.empty()) {
        return 0;
    }
    std::string name = shown(path);
    for (const file_problem& problem : problems) {
        std::printf("%s:%ld: %s\n", name.c_str(), problem.line, problem.message.c_str());
    }
    // Checked before the status is chosen, so a report that didn't get out gives 2 and is never
    // mistaken for a complete one.
    if (write_output("") != 0) {
        return 2;
    }
    // The count goes to standard error, so that standard output holds nothing but the problem
    // lines.
    std::fprintf(stderr, "%zu problem%s in %ld line%s\n", problems.size(), problems.size() == 1 ? "" : "s",
                 lines, lines == 1 ? "" : "s");
    return 1;
}
