#include "services/check.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <string_view>
#include <unordered_map>

#include "blocks/rules.h"
#include "datafile/datafile.h"
#include "datafile/line_format.h"
#include "platform/parallel_format.h"
#include "platform/process.h"
#include "platform/work_pieces.h"
#include "services/common.h"
#include "text/latin1.h"

namespace {

// Where a record stands: its line, and how many fields it held.
struct record_line {
    long line;
    int fields;
};

// A record that does not stand where the one before it leaves off: on a
// line other than the next (a line between them holds none), or with fewer
// fields than a whole line.
struct record_mark {
    std::size_t record; // its number in the list, from 0
    record_line place;
};

// Where the records of the list stand, told by the loader in file order: a
// record without a mark stands, whole, on the line after the record before
// it (the first on line 1), as nearly every record of a large file does.
struct record_places {
    std::vector<record_mark> marks; // by record number
    std::size_t told = 0;           // records told so far
    long last_line = 0;             // the line of the last of them
};

struct check_state {
    std::vector<file_problem>* problems;
    record_places records;
};

} // namespace

// Fields count from 0 in the code but from 1 in messages: field 0 is shown as "field 1" with its
// name in brackets.
static std::string field_label(int field)
{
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
        // The two widths are written out here as text, so they must be changed along with the
        // sizes the loader cuts at.
        return field + " is longer than " + (problem.field == NAME_FIELD ? "11" : "7") +
               " characters and was cut";
    case PROBLEM_WRAPPED:
        return field + " does not fit 16 bits";
    case PROBLEM_TOO_LONG:
        return field + " is too long to be read in full";
    case PROBLEM_TEXT_AFTER:
        return "text after the last field is not read";
    case PROBLEM_NUL_BYTE:
        return "a NUL byte";
    }
    // Reached by a kind that has no case above, so that a message is still given.
    return "unreadable";
}

static void observe_line(void* context, long line, const line_report* report, const block* record)
{
    auto* state = static_cast<check_state*>(context);
    if (report->blank) {
        state->problems->push_back({line, "a blank line"});
    }
    for (int i = 0; i < report->count; ++i) {
        state->problems->push_back({line, problem_text(report->problems[i])});
    }
    if (record == nullptr) {
        return;
    }
    record_places& places = state->records;
    if (line != places.last_line + 1 || report->fields != FIELD_COUNT) {
        places.marks.push_back({places.told, {line, report->fields}});
    }
    places.last_line = line;
    ++places.told;
}

// The number of marks of records before record `k`, where a walk of the
// records from `k` on begins.  This function can't fail.
static std::size_t marks_before(const record_places& places, std::size_t k)
{
    auto after =
        std::lower_bound(places.marks.begin(), places.marks.end(), k,
                         [](const record_mark& mark, std::size_t record) { return mark.record < record; });
    return static_cast<std::size_t>(after - places.marks.begin());
}

// Where record `k` stands, for a walk of the records in order: `*next` is
// the first mark not yet passed, as `marks_before` gives it for the first.
// This function can't fail.
static record_line place_of(const record_places& places, std::size_t* next, std::size_t k)
{
    const std::vector<record_mark>& marks = places.marks;
    while (*next < marks.size() && marks[*next].record <= k) {
        ++*next;
    }
    if (*next == 0) {
        return {static_cast<long>(k) + 1, FIELD_COUNT};
    }
    const record_mark& mark = marks[*next - 1];
    long line = mark.place.line + static_cast<long>(k - mark.record);
    return {line, k == mark.record ? mark.place.fields : FIELD_COUNT};
}

// ---- values the dialogues never give -----------------------------------------

// The name and the value rules the dialogues follow, one problem a breach.
static void check_values(std::vector<file_problem>* problems, long line, int fields, const block* r)
{
    // Only the bytes a to z count; accented Latin-1 letters are not looked at.
    bool has_lower = false;
    for (const char* p = r->name; *p != '\0'; ++p) {
        has_lower = has_lower || (*p >= 'a' && *p <= 'z');
    }
    if (has_lower) {
        problems->push_back({line, "name " + quoted_value(r->name) +
                                       " holds lower-case letters, so the menu can never find it"});
    }
    for (const rule_breach& breach : record_breaches(r, fields)) {
        if (breach.field == LENGTH_FIELD) {
            char text[64];
            // The text is built from the returned size, so it does not depend on a closing NUL in
            // the buffer.
            std::size_t size = format_length(r->length, text);
            problems->push_back({line, "length " + std::string(text, size) + " " + breach.rule});
        } else if (breach.field == UNIT_FIELD) {
            problems->push_back({line, "unit " + quoted_value(breach.value) + " " + breach.rule});
        } else {
            problems->push_back(
                {line, std::string(field_name(breach.field)) + " " + breach.value + " " + breach.rule});
        }
    }
}

// ---- how blocks and parts fit together ---------------------------------------

// For each block that is not the first of its name, the line of that first
// block; 0 for every other record.  The names are shared out among the
// processors by their hash, each keeping the first block of its own names.
static std::vector<long> earlier_blocks(const std::vector<record_role>& roles, const record_places& where)
{
    std::vector<long> earlier(roles.size(), 0);
    auto shares = static_cast<std::size_t>(std::max(process_processors(), 1));
    work_pieces(shares, [&](std::size_t share) {
        std::unordered_map<std::string_view, long> first_block;
        first_block.reserve(roles.size() / shares + 1);
        std::hash<std::string_view> hash;
        std::size_t next = 0;
        for (std::size_t k = 0; k < roles.size(); ++k) {
            std::string_view name = roles[k].record->name;
            if (roles[k].side >= 0 || hash(name) % shares != share) {
                continue;
            }
            auto [first, inserted] = first_block.emplace(name, place_of(where, &next, k).line);
            earlier[k] = inserted ? 0 : first->second;
        }
    });
    return earlier;
}

// The words one after the other, in a string made once at its size: a
// large file can have a problem on every other line.
static std::string joined(std::initializer_list<std::string_view> words)
{
    std::size_t size = 0;
    for (std::string_view word : words) {
        size += word.size();
    }
    std::string text;
    text.reserve(size);
    for (std::string_view word : words) {
        text += word;
    }
    return text;
}

// How record `role`, on line `line`, fits with the others: a part that does
// not point back at its block, a block whose part is missing, a block of a
// name an earlier block has (`earlier`, that block's line, else 0).
static void check_structure(std::vector<file_problem>* problems, const record_role& role, long line,
                            long earlier)
{
    const block* r = role.record;
    if (role.side >= 0) {
        int back = opposite_side(role.side);
        if (side_flag(r, back) != 1) {
            problems->push_back({line, std::string("the ") + side_name(role.side) + " structure part of " +
                                           shown_latin1(r->name) + " has its " +
                                           field_name(side_flag_field(back)) +
                                           ", which points back at the block, not set to 1"});
        }
        return;
    }
    if (role.missing_side >= 0) {
        problems->push_back({line, "block " + shown_latin1(r->name) + " has its " +
                                       field_name(side_flag_field(role.missing_side)) +
                                       " set, but no structure part of that name follows"});
    }
    if (earlier != 0) {
        problems->push_back({line, joined({"a second block named ", shown_latin1(r->name),
                                           ", which Display never finds (it finds the one on line ",
                                           std::to_string(earlier), ")"})});
    }
}

// The values and the structure of the records of `roles`, `where` telling
// where the record of each role stands, each problem in line order among
// those already in `*problems` (after those of its own line).
static void check_roles(const std::vector<record_role>& roles, const record_places& where,
                        std::vector<file_problem>* problems)
{
    std::vector<long> earlier = earlier_blocks(roles, where);
    // Each piece of records on the helpers, its problems in line order, put together in order.
    std::vector<std::vector<file_problem>> found(pieces_of(roles.size()));
    work_pieces(found.size(), [&](std::size_t piece) {
        std::vector<file_problem> own; // moved in at the end: neighbours in `found` share a cache line
        std::size_t next = marks_before(where, piece_begin(piece));
        for (std::size_t k = piece_begin(piece); k < piece_end(piece, roles.size()); ++k) {
            record_line place = place_of(where, &next, k);
            check_values(&own, place.line, place.fields, roles[k].record);
            check_structure(&own, roles[k], place.line, earlier[k]);
        }
        found[piece] = std::move(own);
    });
    auto before = static_cast<std::ptrdiff_t>(problems->size());
    std::size_t total = problems->size();
    for (const std::vector<file_problem>& piece : found) {
        total += piece.size();
    }
    problems->reserve(total); // grown once: a large file's problems are moved but once
    for (std::vector<file_problem>& piece : found) {
        problems->insert(problems->end(), std::make_move_iterator(piece.begin()),
                         std::make_move_iterator(piece.end()));
    }
    std::inplace_merge(problems->begin(), problems->begin() + before, problems->end(),
                       [](const file_problem& a, const file_problem& b) { return a.line < b.line; });
}

std::vector<file_problem> check_records(const block* first)
{
    std::vector<record_role> roles = roles_of(first);
    std::vector<file_problem> problems;
    check_roles(roles, record_places{}, &problems); // a save writes a record a line, whole
    return problems;
}

bool check_file(const char* path, std::vector<file_problem>* problems, long* lines)
{
    command_file file{};
    if (!check_and_keep(path, problems, lines, &file)) {
        return false;
    }
    // The messages are strings of their own, so they outlive the records released here.
    close_command_file(&file);
    return true;
}

bool check_and_keep(const char* path, std::vector<file_problem>* problems, long* lines, command_file* kept)
{
    check_state state{problems, {}};
    command_file& file = *kept;
    if (!open_command_file(path, command_use::READS, true, &file, observe_line, &state)) {
        return false;
    }
    const load_report& loaded = file.file.loaded;
    if (loaded.after_mark != 0) {
        problems->push_back({loaded.mark_line, "text after the end mark (Ctrl-Z) is not read"});
    }
    check_roles(roles_of(file.list), state.records, problems);
    *lines = loaded.lines;
    return true;
}
