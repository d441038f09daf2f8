// The tracks of a record by name: the through track, then the cross track
// and the four turnouts, in the data file's column order, with the columns
// each one's values stand in.  Every front end walks a record's tracks
// through these, so that one order and one set of names serves them all.
//
//   track            columns
//   through          3 signal, 4 speed, 5 direction
//   cross            10 exists, 11 signal, 12 speed, 13 direction
//   left_to_top      14 to 17, right_to_top 18 to 21,
//   left_to_bottom   22 to 25, right_to_bottom 26 to 29
#pragma once

#include <string>

#include "blocks/block.h"
#include "blocks/fields.h"

enum track_kind {
    TRACK_THROUGH,
    TRACK_CROSS,
    TRACK_LEFT_TO_TOP,
    TRACK_RIGHT_TO_TOP,
    TRACK_LEFT_TO_BOTTOM,
    TRACK_RIGHT_TO_BOTTOM,
};
inline constexpr int TRACK_COUNT = 6;

// The signalling, speed and direction columns of `track` (0 to 5), and for
// a side track (1 to 5) its "exists" column.  These functions can't fail.
inline int track_signal_field(int track)
{
    return track == TRACK_THROUGH ? FIRST_INTEGER_FIELD : 7 + 4 * track;
}
inline int track_speed_field(int track)
{
    return track_signal_field(track) + 1;
}
inline int track_direction_field(int track)
{
    return track_signal_field(track) + 2;
}
inline int track_exists_field(int track)
{
    return 6 + 4 * track;
}

// The track (0 to 5) that column `field` belongs to, or -1 for the name,
// length, unit and the side flags.  This function can't fail.
int track_of_field(int field);

// Track `track` of `record`: its values as held, the through track's with
// `exists` 1, since it is always there.  This function can't fail.
side_track track_of(const block* record, int track);

// Whether track `track` of `record` is there: the through track always, a
// side track when its "exists" is set.  This function can't fail.
bool track_exists(const block* record, int track);

// Whether column `field` holds a value of a side track that `record` does
// not have (its signal, speed or direction, never its "exists"): a value
// that means nothing, which forms show as absent.  This function can't fail.
bool field_of_absent_track(const block* record, int field);

// The track's name as its columns begin: "through", "cross",
// "left_to_top", ...  This function can't fail, but for memory.
std::string track_name(int track);

// The track's name as tables show it: "through", "cross", "left-top",
// "right-top", "left-bottom", "right-bottom".  This function can't fail,
// but for memory.
std::string track_short_name(int track);
