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

// The tracks of a record: the through track, then the cross track and the
// four turnouts.  Track 0's columns are 3 to 5 (signal, speed, direction);
// track k's (1 to 5) are 6 + 4k (exists) to 9 + 4k.
inline constexpr int TRACK_COUNT = 6;

// The track (0 to 5) that column `field` belongs to, or -1 for the name,
// length, unit and the side flags.  This function can't fail.
int track_of_field(int field);

// The signalling column of `track`, and for a side track (1 to 5) its
// "exists" column.  These functions can't fail.
inline int track_signal_field(int track)
{
    return track == 0 ? 3 : 7 + 4 * track;
}
inline int track_exists_field(int track)
{
    return 6 + 4 * track;
}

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

// True for "FEET" and "METER".  This function can't fail.
bool unit_is_known(const char* unit);
