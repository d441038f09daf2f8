#include "session/edit_lines.h"

#include <algorithm>

#include "blocks/fields.h"
#include "blocks/relation.h"
#include "blocks/rules.h"
#include "edits/field_text.h"
#include "text/latin1.h"

std::string shell_word(const std::string& word)
{
    static const char plain[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_.,/=+:@%";
    if (!word.empty() && word.find_first_not_of(plain) == std::string::npos) {
        return word;
    }
    std::string quoted = "'";
    for (char c : word) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

// The head of an edit's command line: the command, its options, and after
// `--` (so that a name that begins with '-' is no option) the block's name,
// as UTF-8, which the command line takes.
static std::string head(const char* command, const std::string& options, const std::string& name)
{
    return std::string(command) + options + " -- " + shell_word(latin1_to_utf8(name.c_str()));
}

static std::string part_option(int side)
{
    return side < 0 ? "" : std::string(" --part ") + side_name(side);
}

static std::string with_values(std::string line, const std::vector<field_value>& values)
{
    for (const field_value& given : values) {
        line += " " + shell_word(given.field + "=" + given.value);
    }
    return line;
}

// The fields `add` makes `record` of, as FIELD=VALUE: those it requires
// and those that differ from what it leaves.
static std::vector<field_value> all_values(const block* record)
{
    const block left{};
    std::vector<field_value> values;
    for (int field : value_fields()) {
        std::string text = field_text(record, field);
        if (required_for_new_record(field) || text != field_text(&left, field)) {
            values.push_back({field_name(field), text});
        }
    }
    return values;
}

// Whether a command line can make `record` again: no command takes a
// value outside the rules.
static bool within_rules(const block& record)
{
    return record_breaches(&record).empty();
}

edit_lines set_lines(const std::string& name, int side, const std::vector<field_value>& values,
                     const edit& change)
{
    std::vector<std::string> made = {with_values(head("set", part_option(side), name), values)};
    const block& before = change.before[0];
    const block& after = change.after[0];
    if (!within_rules(before)) {
        return {made, {}};
    }
    // The old value of every field given or changed along with them (a track cleared as a whole).
    std::vector<field_value> old;
    for (int field : value_fields()) {
        bool given = std::any_of(values.begin(), values.end(),
                                 [&](const field_value& v) { return field_of_name(v.field) == field; });
        if (given || field_text(&before, field) != field_text(&after, field)) {
            old.push_back({field_name(field), field_text(&before, field)});
        }
    }
    return {made, {with_values(head("set", part_option(side), name), old)}};
}

edit_lines add_lines(const std::string& name, int side, const std::vector<field_value>& values)
{
    return {{with_values(head("add", part_option(side), name), values)},
            {side < 0 ? head("delete", "", name) : head("remove", part_option(side), name)}};
}

edit_lines remove_lines(const std::string& name, int side, const block* part)
{
    std::vector<std::string> put_back = {with_values(head("add", part_option(side), name), all_values(part))};
    return {{head("remove", part_option(side), name)},
            within_rules(*part) ? put_back : std::vector<std::string>{}};
}

edit_lines rename_lines(const std::string& name, const std::string& new_name)
{
    return {{head("rename", "", name) + " " + shell_word(latin1_to_utf8(new_name.c_str()))},
            {head("rename", "", new_name) + " " + shell_word(latin1_to_utf8(name.c_str()))}};
}

// The lines that put the deleted records back where they stood: the block
// added at its row, then each part on its side, as `add` makes them; none
// when the records are anything else (records of the name among others',
// flags that are not a part's, values outside the rules).
static std::vector<std::string> put_back_lines(const std::string& name, const edit& change)
{
    if (!change.after.empty() || change.before.empty()) {
        return {};
    }
    const block& owner = change.before[0];
    std::vector<std::string> lines = {
        with_values(head("add", " --at " + std::to_string(change.position + 1), name), all_values(&owner))};
    std::size_t next = 1;
    for (int side = 0; side < SIDE_COUNT; ++side) {
        if (side_flag(&owner, side) == 0) {
            continue;
        }
        if (side_flag(&owner, side) != 1 || next == change.before.size()) {
            return {};
        }
        const block& part = change.before[next++];
        for (int flag = 0; flag < SIDE_COUNT; ++flag) {
            if (side_flag(&part, flag) != (flag == opposite_side(side) ? 1 : 0)) {
                return {};
            }
        }
        if (!within_rules(part)) {
            return {};
        }
        lines.push_back(with_values(head("add", part_option(side), name), all_values(&part)));
    }
    bool whole = next == change.before.size() && within_rules(owner);
    return whole ? lines : std::vector<std::string>{};
}

edit_lines delete_lines(const std::string& name, const edit& change)
{
    return {{head("delete", "", name)}, put_back_lines(name, change)};
}
