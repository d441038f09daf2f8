#include "edits/edits.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "blocks/fields.h"
#include "blocks/relation.h"
#include "blocks/rules.h"
#include "text/convert.h"
#include "text/latin1.h"

bool parse_field_value(const std::string& text, field_value* given)
{
    std::size_t equals = text.find('=');
    if (equals == std::string::npos || equals == 0) {
        return false;
    }
    *given = {text.substr(0, equals), text.substr(equals + 1)};
    return true;
}

// ---- finding records ---------------------------------------------------------

namespace {

// A block and its parts as they stand in the list: the records from the
// block to its last part, some of which may be no part of it.
struct block_span {
    long owner;                // the block's place
    long parts[SIDE_COUNT];    // its parts' places, or -1
    long end;                  // one past the last record of the span
    std::vector<block> values; // the records of the span, as they are
};

} // namespace

std::string wanted_name(const char* name)
{
    char word[sizeof(block::name) + 1];
    take_word(name, word, sizeof word);
    return word;
}

// The roles the caller keeps, or, when it keeps none, those worked out
// into `made`.
static const std::vector<record_role>& roles_known(const block* first, const std::vector<record_role>* known,
                                                   std::vector<record_role>* made)
{
    if (known != nullptr) {
        return *known;
    }
    *made = roles_of(first);
    return *made;
}

static bool span_of(const block* first, const char* name, block_span* span,
                    const std::vector<record_role>* known)
{
    std::vector<record_role> made;
    const std::vector<record_role>& roles = roles_known(first, known, &made);
    std::string wanted = wanted_name(name);
    for (std::size_t i = 0; i < roles.size(); ++i) {
        if (roles[i].side >= 0 || wanted != roles[i].record->name) {
            continue;
        }
        span->owner = static_cast<long>(i);
        span->end = span->owner + 1;
        for (int side = 0; side < SIDE_COUNT; ++side) {
            span->parts[side] = roles[i].parts[side];
            span->end = std::max(span->end, span->parts[side] + 1);
        }
        for (long k = span->owner; k < span->end; ++k) {
            span->values.push_back(*roles[static_cast<std::size_t>(k)].record);
        }
        return true;
    }
    return false;
}

static bool name_in_use(const block* first, const std::string& name)
{
    for (const block* r = first; r != nullptr; r = r->next) {
        if (name == r->name) {
            return true;
        }
    }
    return false;
}

static edit_plan refused(const std::string& why)
{
    return {false, why, {}};
}

static edit_plan planned(long position, std::vector<block> before, std::vector<block> after)
{
    return {true, "", {position, std::move(before), std::move(after)}};
}

static std::string no_block(const char* name)
{
    return "no block is named " + quoted_value(wanted_name(name));
}

// ---- values ------------------------------------------------------------------

// Stores one given value in `record`, as a person types it.  Returns an
// empty text, or why it is refused.
static std::string store_value(block* record, int field, const std::string& value)
{
    std::string rule = read_field(field, value, field_reading::TYPED, record);
    return rule.empty() ? "" : refusal_of(field, value, rule);
}

// Fills the values a change of existence or signalling implies and the
// user did not give: an absent side track has none, a CTC track no direction.
static void imply(block* record, const std::vector<bool>& given)
{
    for (int track = 1; track < TRACK_COUNT; ++track) {
        int exists = track_exists_field(track);
        if (given[static_cast<std::size_t>(exists)] && record_integer(record, exists) == 0) {
            for (int k = 1; k <= 3; ++k) {
                if (!given[static_cast<std::size_t>(exists) + static_cast<std::size_t>(k)]) {
                    set_record_integer(record, exists + k, 0);
                }
            }
        }
    }
    for (int track = 0; track < TRACK_COUNT; ++track) {
        int signal = track_signal_field(track);
        if (given[static_cast<std::size_t>(signal)] && record_integer(record, signal) == 1 &&
            !given[static_cast<std::size_t>(signal) + 2]) {
            set_record_integer(record, signal + 2, 0);
        }
    }
}

// The first breach of the rules among the tracks `tracks`, as a refusal
// that quotes a value as it was typed (`typed`, by column) when it was.
static std::string first_breach(const block* record, unsigned tracks, const std::vector<std::string>& typed)
{
    for (const rule_breach& breach : record_breaches(record, FIELD_COUNT, tracks)) {
        if (breach.field < 3) {
            continue;
        }
        auto column = static_cast<std::size_t>(breach.field);
        if (column < typed.size() && !typed[column].empty()) {
            return refusal_of(breach.field, typed[column], breach.rule);
        }
        return std::string(field_name(breach.field)) + ": " + breach.value + " " + breach.rule;
    }
    return "";
}

// The texts of the given values, by column.
static std::vector<std::string> typed_texts(const std::vector<field_value>& values)
{
    std::vector<std::string> typed(FIELD_COUNT);
    for (const field_value& v : values) {
        int field = field_of_name(v.field);
        if (field >= 0) {
            typed[static_cast<std::size_t>(field)] = v.value;
        }
    }
    return typed;
}

// Stores every given value in `record`, each checked alone, and what they
// imply; `given` marks the columns given, `tracks` the tracks they touch
// (a bit a track), which the caller judges as a whole.  Returns an empty
// text, or why not.
static std::string store_values(block* record, const std::vector<field_value>& values,
                                std::vector<bool>* given, unsigned* tracks)
{
    given->assign(FIELD_COUNT, false);
    *tracks = 0;
    for (const field_value& v : values) {
        int field = field_of_name(v.field);
        if (field < 0) {
            return shown(v.field.c_str()) + ": is no column of a data file" +
                   did_you_mean(v.field, field_names());
        }
        if (field == 0) {
            return "name: a name is changed with rename";
        }
        if (field >= 6 && field <= 9) {
            return v.field + ": a side's flag follows its structure part: add or remove the part";
        }
        if ((*given)[static_cast<std::size_t>(field)]) {
            return v.field + ": is given twice";
        }
        std::string why = store_value(record, field, v.value);
        if (!why.empty()) {
            return why;
        }
        (*given)[static_cast<std::size_t>(field)] = true;
        int track = track_of_field(field);
        *tracks |= track >= 0 ? 1U << track : 0U;
    }
    imply(record, *given);
    return "";
}

// ---- the edits -----------------------------------------------------------------

edit_plan plan_set(const block* first, const char* name, int side, const std::vector<field_value>& values,
                   const std::vector<record_role>* roles)
{
    block_span span{};
    if (!span_of(first, name, &span, roles)) {
        return refused(no_block(name));
    }
    long place = side < 0 ? span.owner : span.parts[side];
    if (place < 0) {
        return refused("block " + quoted_value(wanted_name(name)) + " has no " + side_name(side) +
                       " structure part");
    }
    block record = span.values[static_cast<std::size_t>(place - span.owner)];
    std::vector<bool> given;
    unsigned tracks = 0;
    std::string why = store_values(&record, values, &given, &tracks);
    why = why.empty() ? first_breach(&record, tracks, typed_texts(values)) : why;
    if (!why.empty()) {
        return refused(why);
    }
    return planned(place, {span.values[static_cast<std::size_t>(place - span.owner)]}, {record});
}

// Checks a new name as the name question takes it; kept in capitals.
static std::string check_name(const char* given, std::string* name)
{
    block record{};
    std::string why = store_value(&record, 0, given);
    *name = record.name;
    return why;
}

// A new record named `name` with `values`, the fields a new track needs
// required.
static std::string new_record(const std::string& name, const std::vector<field_value>& values, block* record)
{
    *record = block{};
    std::memcpy(record->name, name.c_str(), name.size() + 1);
    std::vector<bool> given;
    unsigned tracks = 0;
    std::string why = store_values(record, values, &given, &tracks);
    if (!why.empty()) {
        return why;
    }
    for (int field : {1, 2, 3, 4}) {
        if (!given[static_cast<std::size_t>(field)]) {
            return std::string(field_name(field)) + ": is required";
        }
    }
    if (record->through_signal == 0 && !given[5]) {
        return "through_direction: is required under ABS";
    }
    return first_breach(record, 0x3F, typed_texts(values));
}

edit_plan plan_add_block(const block* first, const char* name, const std::vector<field_value>& values,
                         const std::vector<record_role>* roles)
{
    std::string upper_name;
    std::string why = check_name(name, &upper_name);
    if (!why.empty()) {
        return refused(why);
    }
    if (name_in_use(first, upper_name)) {
        return refused("name: " + quoted_value(upper_name) + " is in use");
    }
    block record{};
    why = new_record(upper_name, values, &record);
    if (!why.empty()) {
        return refused(why);
    }
    long count = roles != nullptr ? static_cast<long>(roles->size()) : 0;
    for (const block* r = roles != nullptr ? nullptr : first; r != nullptr; r = r->next) {
        ++count;
    }
    return planned(count, {}, {record});
}

edit_plan plan_add_part(const block* first, const char* name, int side,
                        const std::vector<field_value>& values, const std::vector<record_role>* roles)
{
    block_span span{};
    if (!span_of(first, name, &span, roles)) {
        return refused(no_block(name));
    }
    block& owner = span.values[0];
    if (span.parts[side] >= 0 || side_flag(&owner, side) != 0) {
        return refused("block " + quoted_value(owner.name) + " has a " + side_name(side) + " structure part");
    }
    block part{};
    std::string why = new_record(owner.name, values, &part);
    if (!why.empty()) {
        return refused(why);
    }
    set_side_flag(&part, opposite_side(side), 1);
    std::vector<block> after = span.values;
    set_side_flag(&after[0], side, 1);
    // Before the part of the first later side there is, else behind the span.
    long insert = span.end;
    for (int later = SIDE_COUNT - 1; later > side; --later) {
        insert = span.parts[later] >= 0 ? span.parts[later] : insert;
    }
    after.insert(after.begin() + (insert - span.owner), part);
    return planned(span.owner, span.values, after);
}

edit_plan plan_remove_part(const block* first, const char* name, int side,
                           const std::vector<record_role>* roles)
{
    block_span span{};
    if (!span_of(first, name, &span, roles)) {
        return refused(no_block(name));
    }
    if (span.parts[side] < 0) {
        return refused("block " + quoted_value(wanted_name(name)) + " has no " + side_name(side) +
                       " structure part");
    }
    std::vector<block> after = span.values;
    after.erase(after.begin() + (span.parts[side] - span.owner));
    set_side_flag(&after[0], side, 0);
    return planned(span.owner, span.values, after);
}

edit_plan plan_rename(const block* first, const char* name, const char* new_name,
                      const std::vector<record_role>* roles)
{
    block_span span{};
    if (!span_of(first, name, &span, roles)) {
        return refused(no_block(name));
    }
    std::string upper_name;
    std::string why = check_name(new_name, &upper_name);
    if (!why.empty()) {
        return refused(why);
    }
    if (name_in_use(first, upper_name)) {
        return refused("name: " + quoted_value(upper_name) + " is in use");
    }
    std::vector<block> after = span.values;
    auto rename = [&](long place) {
        block& r = after[static_cast<std::size_t>(place - span.owner)];
        std::memcpy(r.name, upper_name.c_str(), upper_name.size() + 1);
    };
    rename(span.owner);
    for (long part : span.parts) {
        if (part >= 0) {
            rename(part);
        }
    }
    return planned(span.owner, span.values, after);
}

edit_plan plan_delete(const block* first, const char* name, const std::vector<record_role>* roles)
{
    // Every record of the name goes, as the menu's Delete removes them: one
    // splice from the first to the last, the others kept in it.
    std::vector<record_role> made;
    const std::vector<record_role>& records = roles_known(first, roles, &made);
    std::string wanted = wanted_name(name);
    long from = -1;
    long to = -1;
    for (std::size_t k = 0; k < records.size(); ++k) {
        if (wanted == records[k].record->name) {
            from = from < 0 ? static_cast<long>(k) : from;
            to = static_cast<long>(k);
        }
    }
    if (from < 0) {
        return refused(no_block(name)); // the first record of a name is always a block
    }
    std::vector<block> before;
    std::vector<block> after;
    for (long k = from; k <= to; ++k) {
        const block* r = records[static_cast<std::size_t>(k)].record;
        before.push_back(*r);
        if (wanted != r->name) {
            after.push_back(*r);
        }
    }
    return planned(from, before, after);
}

// ---- making an edit ------------------------------------------------------------

edit inverse_of(const edit& change)
{
    return {change.position, change.after, change.before};
}

// The same values, field by field, links aside.
static bool same_values(const block& a, const block& b)
{
    if (std::memcmp(a.name, b.name, sizeof a.name) != 0 || std::memcmp(a.unit, b.unit, sizeof a.unit) != 0 ||
        std::bit_cast<std::uint32_t>(a.length) != std::bit_cast<std::uint32_t>(b.length)) {
        return false;
    }
    for (int field = 3; field < FIELD_COUNT; ++field) {
        if (record_integer(&a, field) != record_integer(&b, field)) {
            return false;
        }
    }
    return true;
}

bool apply_edit(block** first, block_pool* pool, const edit& change)
{
    // The record before the splice, and the first record it drops.
    block* before = nullptr;
    block* at = *first;
    for (long k = 0; k < change.position; ++k) {
        if (at == nullptr) {
            return false;
        }
        before = at;
        at = at->next;
    }
    block* after = at;
    for (const block& expected : change.before) {
        if (after == nullptr || !same_values(*after, expected)) {
            return false;
        }
        after = after->next;
    }
    // Every new record first, so that running out of memory changes nothing.
    std::vector<block*> made;
    for (const block& value : change.after) {
        block* record = new_block(pool);
        if (record == nullptr) {
            for (block* r : made) {
                release_block(pool, r);
            }
            return false;
        }
        *record = value;
        made.push_back(record);
    }
    for (block* r = at; r != after;) {
        block* next = r->next;
        release_block(pool, r);
        r = next;
    }
    // One link from each side into the new run: no case for first, last or only.
    block* previous = before;
    block** link = before != nullptr ? &before->next : first;
    for (block* record : made) {
        record->prev = previous;
        *link = record;
        link = &record->next;
        previous = record;
    }
    *link = after;
    if (after != nullptr) {
        after->prev = previous;
    }
    return true;
}
