#include "edits/edits.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "blocks/fields.h"
#include "blocks/relation.h"
#include "blocks/rules.h"
#include "blocks/tracks.h"
#include "edits/list_index.h"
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

// The index the caller keeps, or, when it keeps none, one made into
// `made`.
static const list_index& index_known(const block* first, const list_index* known, list_index* made)
{
    if (known != nullptr) {
        return *known;
    }
    *made = index_list(first);
    return *made;
}

// The place of the first block named `wanted`, or -1.
static long first_block_named(const list_index& index, const std::string& wanted)
{
    for (long place = 0; place < index_count(index); ++place) {
        record_role role = index_role(index, place);
        if (role.side < 0 && wanted == role.record->name) {
            return place;
        }
    }
    return -1;
}

// The block `name` at `place`, or the first of that name when `place` is
// -1, with its parts.  False when there is no such block.
static bool span_of(const list_index& index, const char* name, long place, block_span* span)
{
    std::string wanted = wanted_name(name);
    long owner = place >= 0 ? place : first_block_named(index, wanted);
    if (owner < 0 || owner >= index_count(index)) {
        return false;
    }
    record_role role = index_role(index, owner);
    if (role.side >= 0 || wanted != role.record->name) {
        return false;
    }
    span->owner = owner;
    span->end = owner + 1;
    for (int side = 0; side < SIDE_COUNT; ++side) {
        span->parts[side] = role.parts[side];
        span->end = std::max(span->end, span->parts[side] + 1);
    }
    for (long k = span->owner; k < span->end; ++k) {
        span->values.push_back(*index_role(index, k).record);
    }
    return true;
}

static bool name_in_use(const list_index& index, const std::string& name)
{
    return index_name_count(index, name) > 0;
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
// user did not give: what an absent side track or a CTC track leaves over
// (`leftover_fields`), where this change made it absent or CTC.
static void imply(block* record, const std::vector<bool>& given)
{
    auto was_given = [&given](int field) { return given[static_cast<std::size_t>(field)]; };
    for (int field : leftover_fields(record)) {
        int track = track_of_field(field);
        side_track values = track_of(record, track);
        bool switched_off =
            track != TRACK_THROUGH && was_given(track_exists_field(track)) && values.exists == 0;
        bool made_ctc = field == track_direction_field(track) && was_given(track_signal_field(track)) &&
                        values.signal == 1;
        if (!was_given(field) && (switched_off || made_ctc)) {
            set_record_integer(record, field, 0);
        }
    }
}

// For a side track switched on by a value typed (`exists=yes`) whose
// `field` was left as it was and breaks the rules: the values the track
// needs that were not given, by name ("cross_exists=yes needs cross_signal
// and cross_speed"); else an empty text.
static std::string values_needed(const block* record, int field, const std::vector<std::string>& typed)
{
    int track = track_of_field(field);
    auto given = [&](int column) { return !typed[static_cast<std::size_t>(column)].empty(); };
    if (track <= TRACK_THROUGH || given(field) || !given(track_exists_field(track)) ||
        !track_exists(record, track)) {
        return "";
    }
    std::vector<std::string> missing;
    for (int column : {track_signal_field(track), track_speed_field(track)}) {
        if (!given(column)) {
            missing.emplace_back(field_name(column));
        }
    }
    // A direction only once the signal is known to be ABS: under CTC the track has none.
    bool abs_given = given(track_signal_field(track)) && track_of(record, track).signal == 0;
    if (abs_given && !given(track_direction_field(track))) {
        missing.emplace_back(field_name(track_direction_field(track)));
    }
    std::string names;
    for (std::size_t i = 0; i < missing.size(); ++i) {
        names += (i == 0 ? "" : i + 1 == missing.size() ? " and " : ", ") + missing[i];
    }
    return std::string(field_name(track_exists_field(track))) + "=yes needs " + names;
}

// The first breach of the rules among the tracks `tracks`, as a refusal
// that quotes a value as it was typed (`typed`, by column) when it was.
static std::string first_breach(const block* record, unsigned tracks, const std::vector<std::string>& typed)
{
    for (const rule_breach& breach : record_breaches(record, FIELD_COUNT, tracks)) {
        if (breach.field < FIRST_INTEGER_FIELD) {
            continue;
        }
        std::string needed = values_needed(record, breach.field, typed);
        if (!needed.empty()) {
            return needed;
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
        if (field == NAME_FIELD) {
            return "name: a name is changed with rename";
        }
        if (side_of_flag_field(field) >= 0) {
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
                   const list_index* known, long place)
{
    list_index made;
    block_span span{};
    if (!span_of(index_known(first, known, &made), name, place, &span)) {
        return refused(no_block(name));
    }
    long target = side < 0 ? span.owner : span.parts[side];
    if (target < 0) {
        return refused("block " + quoted_value(wanted_name(name)) + " has no " + side_name(side) +
                       " structure part");
    }
    block record = span.values[static_cast<std::size_t>(target - span.owner)];
    std::vector<bool> given;
    unsigned tracks = 0;
    std::string why = store_values(&record, values, &given, &tracks);
    why = why.empty() ? first_breach(&record, tracks, typed_texts(values)) : why;
    if (!why.empty()) {
        return refused(why);
    }
    return planned(target, {span.values[static_cast<std::size_t>(target - span.owner)]}, {record});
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
    for (int field = 0; field < FIELD_COUNT; ++field) {
        if (required_for_new_record(field) && !given[static_cast<std::size_t>(field)]) {
            return std::string(field_name(field)) + ": is required";
        }
    }
    if (record->through_signal == 0 && !given[5]) {
        return "through_direction: is required under ABS";
    }
    return first_breach(record, 0x3F, typed_texts(values));
}

// Why a new block cannot stand at place `at` of the list `index`, or
// an empty text; places count from 1 in what the user reads.
static std::string place_refusal(const list_index& index, long at)
{
    long count = index_count(index);
    if (at < 0 || at > count) {
        return "at: " + std::to_string(at + 1) + " is outside 1 to " + std::to_string(count + 1);
    }
    if (at < count && index_role(index, at).side >= 0) {
        return "at: " + std::to_string(at + 1) + " is within the block " +
               quoted_value(index_role(index, at).owner->name);
    }
    return "";
}

// Why `name` cannot be the name of a new block of the list `index`, or an
// empty text; `*upper_name` the name as the block would bear it.
static std::string fresh_name_refusal(const list_index& index, const char* name, std::string* upper_name)
{
    std::string why = check_name(name, upper_name);
    if (!why.empty()) {
        return why;
    }
    return name_in_use(index, *upper_name) ? "name: " + quoted_value(*upper_name) + " is in use" : "";
}

std::string new_name_refusal(const block* first, const char* name, const list_index* known)
{
    list_index made;
    std::string upper_name;
    return fresh_name_refusal(index_known(first, known, &made), name, &upper_name);
}

edit_plan plan_add_block(const block* first, const char* name, const std::vector<field_value>& values,
                         const list_index* known, long at)
{
    list_index made;
    const list_index& index = index_known(first, known, &made);
    std::string upper_name;
    std::string why = fresh_name_refusal(index, name, &upper_name);
    if (!why.empty()) {
        return refused(why);
    }
    why = at == -1 ? "" : place_refusal(index, at);
    if (!why.empty()) {
        return refused(why);
    }
    block record{};
    why = new_record(upper_name, values, &record);
    if (!why.empty()) {
        return refused(why);
    }
    return planned(at == -1 ? index_count(index) : at, {}, {record});
}

edit_plan plan_add_part(const block* first, const char* name, int side,
                        const std::vector<field_value>& values, const list_index* known, long place)
{
    list_index made;
    block_span span{};
    if (!span_of(index_known(first, known, &made), name, place, &span)) {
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

edit_plan plan_remove_part(const block* first, const char* name, int side, const list_index* known,
                           long place)
{
    list_index made;
    block_span span{};
    if (!span_of(index_known(first, known, &made), name, place, &span)) {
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

edit_plan plan_rename(const block* first, const char* name, const char* new_name, const list_index* known,
                      long place)
{
    list_index made;
    const list_index& index = index_known(first, known, &made);
    block_span span{};
    if (!span_of(index, name, place, &span)) {
        return refused(no_block(name));
    }
    std::string upper_name;
    std::string why = fresh_name_refusal(index, new_name, &upper_name);
    if (!why.empty()) {
        return refused(why);
    }
    std::vector<block> after = span.values;
    auto rename = [&](long at) {
        block& r = after[static_cast<std::size_t>(at - span.owner)];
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

// The places of the first and the last record named `wanted`: within the
// span of the block at `place` when every record of the name is there,
// else found by a walk of the whole list.  False when none is.
static bool name_reach(const list_index& index, const std::string& wanted, long place, long* from, long* to)
{
    block_span span{};
    if (place >= 0 && span_of(index, wanted.c_str(), place, &span)) {
        auto named = std::count_if(span.values.begin(), span.values.end(),
                                   [&](const block& r) { return wanted == r.name; });
        if (named == index_name_count(index, wanted)) {
            *from = span.owner;
            *to = span.end - 1;
            return true;
        }
    }
    *from = -1;
    for (long k = 0; k < index_count(index); ++k) {
        if (wanted == index_role(index, k).record->name) {
            *from = *from < 0 ? k : *from;
            *to = k;
        }
    }
    return *from >= 0;
}

edit_plan plan_delete(const block* first, const char* name, const list_index* known, long place)
{
    // Every record of the name goes, as the menu's Delete removes them: one
    // splice from the first to the last, the others kept in it.
    list_index made;
    const list_index& index = index_known(first, known, &made);
    std::string wanted = wanted_name(name);
    long from = -1;
    long to = -1;
    if (!name_reach(index, wanted, place, &from, &to)) {
        return refused(no_block(name)); // the first record of a name is always a block
    }
    std::vector<block> before;
    std::vector<block> after;
    for (long k = from; k <= to; ++k) {
        const block* r = index_role(index, k).record;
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

std::string describe_edit(const edit& change)
{
    std::string before = change.before.empty() ? "" : shown_latin1(change.before[0].name);
    std::string after = change.after.empty() ? "" : shown_latin1(change.after[0].name);
    if (change.before.empty()) {
        return "the new block " + after;
    }
    // A delete keeps the records of other names it spans.
    bool name_kept = std::any_of(change.after.begin(), change.after.end(), [&](const block& r) {
        return std::strcmp(r.name, change.before[0].name) == 0;
    });
    if (change.after.size() < change.before.size() && !name_kept) {
        return "the delete of " + before;
    }
    if (change.after.size() > change.before.size()) {
        return "the part added to " + before;
    }
    if (change.after.size() < change.before.size()) {
        return "the part removed from " + before;
    }
    return before == after ? "the change to " + before : "the rename of " + before + " to " + after;
}

// The same values, field by field, links aside.
static bool same_values(const block& a, const block& b)
{
    if (std::memcmp(a.name, b.name, sizeof a.name) != 0 || std::memcmp(a.unit, b.unit, sizeof a.unit) != 0 ||
        std::bit_cast<std::uint32_t>(a.length) != std::bit_cast<std::uint32_t>(b.length)) {
        return false;
    }
    for (int field = FIRST_INTEGER_FIELD; field < FIELD_COUNT; ++field) {
        if (record_integer(&a, field) != record_integer(&b, field)) {
            return false;
        }
    }
    return true;
}

bool changes_nothing(const edit& change)
{
    return change.before.size() == change.after.size() &&
           std::equal(change.before.begin(), change.before.end(), change.after.begin(), same_values);
}

bool apply_edit(block** first, block_pool* pool, const edit& change)
{
    block* before = nullptr;
    block* at = *first;
    for (long k = 0; k < change.position; ++k) {
        if (at == nullptr) {
            return false;
        }
        before = at;
        at = at->next;
    }
    return apply_edit_after(first, pool, change, before);
}

bool apply_edit_after(block** first, block_pool* pool, const edit& change, block* before)
{
    // The first record the splice drops, and the one behind the last.
    block* at = before != nullptr ? before->next : *first;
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
