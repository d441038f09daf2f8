/*
 * Turns column numbers into track numbers and reads one track's values out of a record, with
 * `exists_value` deciding for the other functions whether a track is there.
 */
#include "blocks/tracks.h"

#include "blocks/fields.h"

int track_of_field(int field)
{
    if (field >= track_signal_field(TRACK_THROUGH) && field <= track_direction_field(TRACK_THROUGH)) {
        return TRACK_THROUGH;
    }
    int first_side = track_exists_field(TRACK_CROSS);
    // Side tracks take four columns each from column 10, so column 17 gives 1 + 7 / 4 = 2,
    // left_to_top.
    return field >= first_side && field < FIELD_COUNT ? TRACK_CROSS + (field - first_side) / 4 : -1;
}

// The through track is always there; a side track as its field says.
static std::int16_t exists_value(const block* record, int track)
{
    // The through track has no "exists" column: for it `track_exists_field` would give 6, which
    // belongs to no track.
    return track == TRACK_THROUGH ? std::int16_t{1} : record_integer(record, track_exists_field(track));
}

side_track track_of(const block* record, int track)
{
    return {exists_value(record, track), record_integer(record, track_signal_field(track)),
            record_integer(record, track_speed_field(track)),
            record_integer(record, track_direction_field(track))};
}

bool track_exists(const block* record, int track)
{
    return exists_value(record, track) != 0;
}

bool field_of_absent_track(const block* record, int field)
{
    int track = track_of_field(field);
    return track >= 0 && field != track_exists_field(track) && !track_exists(record, track);
}

std::string track_name(int track)
{
    std::string signal = field_name(track_signal_field(track));
    return signal.substr(0, signal.size() - std::string("_signal").size());
}

std::string track_short_name(int track)
{
    std::string name = track_name(track);
    std::size_t to = name.find("_to_");
    // Replaces all four characters of "_to_", so "left_to_top" becomes "left-top".
    return to == std::string::npos ? name : name.replace(to, 4, "-");
}
