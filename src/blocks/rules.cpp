#include "blocks/rules.h"

#include <cstring>

#include "blocks/fields.h"
#include "text/convert.h"

int track_of_field(int field)
{
    if (field >= 3 && field <= 5) {
        return 0;
    }
    return field >= 10 && field < 30 ? 1 + (field - 10) / 4 : -1;
}

bool is_signal_field(int field)
{
    int track = track_of_field(field);
    return track >= 0 && field == track_signal_field(track);
}

bool is_exists_field(int field)
{
    int track = track_of_field(field);
    return track > 0 && field == track_exists_field(track);
}

bool signal_word_value(const std::string& text, std::int16_t* value)
{
    std::string word = ascii_upper_text(text);
    if (word != "CTC" && word != "ABS") {
        return false;
    }
    *value = word == "CTC" ? 1 : 0;
    return true;
}

bool unit_is_known(const char* unit)
{
    return std::strcmp(unit, "FEET") == 0 || std::strcmp(unit, "METER") == 0;
}

namespace {

// What the judging of one record needs.
struct judging {
    const block* record;
    int fields;
    std::vector<rule_breach>* breaches;
};

} // namespace

static void expect_range(judging* j, int field, int low, int high, const std::string& why = "")
{
    int value = record_integer(j->record, field);
    if (field >= j->fields || (value >= low && value <= high)) {
        return;
    }
    std::string range = low == high ? "must be " + std::to_string(low)
                                    : "is outside " + std::to_string(low) + " to " + std::to_string(high);
    j->breaches->push_back({field, std::to_string(value), range + why});
}

static void judge_signalled(judging* j, int first_field, const char* directions)
{
    expect_range(j, first_field, 0, 1, " (1 is CTC, 0 is ABS)");
    expect_range(j, first_field + 1, SPEED_LOW, SPEED_HIGH);
    int signal = record_integer(j->record, first_field);
    if (signal == 1) {
        expect_range(j, first_field + 2, 0, 0, " under CTC");
    } else if (signal == 0) {
        expect_range(j, first_field + 2, DIRECTION_LOW, DIRECTION_HIGH,
                     std::string(" under ABS (") + directions + ")");
    }
}

static void judge_side_track(judging* j, int field)
{
    expect_range(j, field, 0, 1);
    int exists = record_integer(j->record, field);
    if (exists == 0) {
        for (int k = 1; k <= 3; ++k) {
            expect_range(j, field + k, 0, 0, " when the side track does not exist");
        }
    } else if (exists == 1) {
        judge_signalled(j, field + 1, "1 top to bottom, 2 bottom to top, 3 both");
    }
}

std::vector<rule_breach> record_breaches(const block* record, int fields, unsigned tracks)
{
    std::vector<rule_breach> breaches;
    judging j{record, fields, &breaches};
    if (fields > 1 && !(record->length >= LENGTH_LOW && record->length <= LENGTH_HIGH)) {
        breaches.push_back({1, "", "is outside 100 to 10000"}); // the caller writes the length as it likes
    }
    if (fields > 2 && !unit_is_known(record->unit)) {
        breaches.push_back({2, record->unit, "is neither FEET nor METER"});
    }
    if ((tracks & 1U) != 0) {
        judge_signalled(&j, 3, "1 left to right, 2 right to left, 3 both");
    }
    for (int side = 0; side < 4; ++side) {
        expect_range(&j, 6 + side, 0, 1);
    }
    for (int track = 1; track < TRACK_COUNT; ++track) {
        if ((tracks & (1U << track)) != 0) {
            judge_side_track(&j, 6 + 4 * track);
        }
    }
    return breaches;
}
