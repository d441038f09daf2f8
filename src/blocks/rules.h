// The rules a record's values follow, as the dialogues give them: one
// table for the dialogues, `check`, the edits and the editor's forms, so
// that they can never drift apart.
//
//   length      100 to 10000, in FEET or METER
//   signalling  1 CTC, 0 ABS
//   speed       5 to 60 mph
//   direction   1 to 3 under ABS, 0 under CTC
//   side track  exists 0 or 1; one that does not exist has 0 signalling,
//               speed and direction, one that exists follows the rules above
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "blocks/block.h"
#include "blocks/tracks.h"

inline constexpr float LENGTH_LOW = 100.0F;
inline constexpr float LENGTH_HIGH = 10000.0F;
inline constexpr int SPEED_LOW = 5;
inline constexpr int SPEED_HIGH = 60;
inline constexpr int DIRECTION_LOW = 1;
inline constexpr int DIRECTION_HIGH = 3;

// One value that breaks a rule: its column, the value as text, and the rule
// ("is outside 5 to 60", "must be 0 under CTC", ...).
struct rule_breach {
    int field;
    std::string value;
    std::string rule;
};

// The rules of a value in a few words, from the bounds above, a line
// each: "length 100 to 10000, unit FEET or METER", "signalling CTC or ABS
// (1 or 0)", "speed 5 to 60", "direction 1 to 3 under ABS, 0 under CTC".
// This function can't fail, but for memory.
std::vector<std::string> value_rules_summary();

// True for the signalling columns ("through_signal", "cross_signal", ...)
// and for the "exists" columns of the side tracks.  These functions can't
// fail.
bool is_signal_field(int field);
bool is_exists_field(int field);

// The value of a signalling word: CTC 1, ABS 0, in any case.  Returns false
// for any other text.  This function can't fail.
bool signal_word_value(const std::string& text, std::int16_t* value);

// Every breach of the rules among the values of `record`, in column order;
// only the first `fields` columns are judged (a line read in part), and of
// the tracks only those `tracks` marks (a bit a track; all by default).
// This function can't fail, but for memory.
std::vector<rule_breach> record_breaches(const block* record, int fields = 30, unsigned tracks = 0x3F);

// Whether a new record is refused without `field`: length, unit,
// through_signal and through_speed (through_direction too under ABS, which
// the rules judge once the signal is known).  This function can't fail.
bool required_for_new_record(int field);

// The values of `record` that only a track's state leaves over, as `set`
// clears them when it changes that state: the direction of a CTC track,
// and the signalling, speed and direction of a side track that does not
// exist; in column order.  This function can't fail, but for memory.
std::vector<int> leftover_fields(const block* record);

// True for "FEET" and "METER".  This function can't fail.
bool unit_is_known(const char* unit);

// The unit an answer names by its first letter, as the unit question takes
// it: "FEET" for F, "METER" for M, in either case; null for anything else.
// This function can't fail.
const char* unit_of_answer(const char* answer);

// The unit a typed word names: "FEET" for F, FT, FEET, FOOT or the start
// of one, "METER" for M, METER, METRE, METERS or the start of one, in any
// case; null for anything else, so that a word such as MILES is never
// taken for a unit it only begins like.  This function can't fail.
const char* unit_of_word(const std::string& word);

// The words of direction `code` on `track` (0 the through track, which
// runs left and right; the side tracks run top and bottom): "left to
// right", "right to left", "both directions" for 1 to 3; null for any
// other code.  This function can't fail.
const char* direction_words(int track, int code);

// The words a coded column is shown and typed as, each its value's, in
// the order a form steps through them: CTC, ABS for a signalling column;
// yes, no for a yes/no column; a direction's words, then 0, for a
// direction; FEET, METER for the unit; none for any other column.  Every
// word is one `read_field` takes as typed.  This function can't fail, but
// for memory.
std::vector<std::string> field_choices(int field);

// The value `value` of integer column `field` as a person reads it: its
// word where the column has one for it (see `field_choices`), else the
// number.  This function can't fail, but for memory.
std::string field_word(int field, std::int16_t value);

// How `read_field` reads a field's text.
enum class field_reading {
    // As a person types it, as the menu program and `set` take it: a name
    // as one word in capitals, the unit as `unit_of_word` reads it, CTC and ABS,
    // yes and no, a direction's words, and every value within its rule.
    TYPED,
    // Exactly as a data file holds it: any word its field can hold, any
    // 16-bit integer, any finite length.
    AS_HELD,
};

// Reads `text` as the value of column `field` (0 to 29) and stores it in
// `*record`; the other fields are left alone.  Integers are read whole,
// never wrapped.  Returns an empty text when the value is taken, else the
// rule it breaks ("is outside 5 to 60", "is not an integer", ...), nothing
// stored.  The rules between fields (a direction under CTC, the values of
// an absent track) are `record_breaches`'.  This function can't fail, but
// for memory.
std::string read_field(int field, const std::string& text, field_reading reading, block* record);

// A refusal as the commands and the editor show it: "FIELD: 'TEXT' RULE",
// the text quoted as `quoted_value` quotes it.  This function can't fail,
// but for memory.
std::string refusal_of(int field, const std::string& text, const std::string& rule);
