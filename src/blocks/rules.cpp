/*
 * Turns the text of one record column into a stored value, turns stored values back into words,
 * and judges a whole record against the bounds in the header. `read_field` picks a reader by
 * column; the reader returns a rule text, empty when the value is taken, and stores nothing
 * otherwise. Typed text must keep its column's own rule at that point, while held text meets
 * looser checks. What depends on several columns, such as a direction under CTC, is left to
 * `record_breaches`, which gathers its findings in one vector. Both paths word a broken range
 * through `range_rule`, so the messages follow the constants.
 */
#include "blocks/rules.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

#include "blocks/fields.h"
#include "blocks/relation.h"
#include "text/convert.h"
#include "text/latin1.h"

bool is_signal_field(int field)
{
    int track = track_of_field(field);
    return track >= 0 && field == track_signal_field(track);
}

// The test is `track > 0`, not `>= 0` as for signalling, because the through track has no exists
// column to compare with.
bool is_exists_field(int field)
{
    int track = track_of_field(field);
    return track > 0 && field == track_exists_field(track);
}

// `*value` is left untouched when the text is neither word. Digits are not taken here: "1" returns
// false, and `integer_of` goes on to read it as a number.
bool signal_word_value(const std::string& text, std::int16_t* value)
{
    std::string word = ascii_upper_text(text);
    if (word != "CTC" && word != "ABS") {
        return false;
    }
    *value = word == "CTC" ? 1 : 0;
    return true;
}

bool required_for_new_record(int field)
{
    return field == LENGTH_FIELD || field == UNIT_FIELD || field == FIRST_INTEGER_FIELD ||
           field == track_speed_field(TRACK_THROUGH);
}

// The comparison is exact, so "feet" in small letters is unknown here although `unit_of_word`
// would take it as typed.
bool unit_is_known(const char* unit)
{
    return std::strcmp(unit, "FEET") == 0 || std::strcmp(unit, "METER") == 0;
}

// Looks at the first letter alone, so "MILES" would give METER. Text typed as a whole word has to
// go through `unit_of_word`, which checks the rest of it first.
const char* unit_of_answer(const char* answer)
{
    char letter = ascii_upper(answer[0]);
    if (letter == 'F') {
        return "FEET";
    }
    return letter == 'M' ? "METER" : nullptr;
}

const char* unit_of_word(const std::string& word)
{
    static const char* const words[] = {"FEET", "FOOT", "FT", "METER", "METERS", "METRE", "METRES"};
    std::string upper = ascii_upper_text(word);
    for (const char* known : words) {
        // Accepts any leading piece of a known word: "me" becomes "ME", agrees with the first two
        // letters of METER and gives METER. Empty text is ruled out because a comparison of zero
        // characters matches every word. The size test matters for text with a NUL inside, where
        // `strncmp` stops early and could call "FT" plus further bytes equal to FT.
        if (!upper.empty() && std::strncmp(known, upper.c_str(), upper.size()) == 0 &&
            upper.size() <= std::strlen(known)) {
            return unit_of_answer(known);
        }
    }
    return nullptr;
}

const char* direction_words(int track, int code)
{
    static const char* const through[] = {"left to right", "right to left", "both directions"};
    static const char* const side[] = {"top to bottom", "bottom to top", "both directions"};
    if (code < DIRECTION_LOW || code > DIRECTION_HIGH) {
        return nullptr;
    }
    // The tables start at DIRECTION_LOW, so code 1 reads entry 0 and code 3 entry 2. Widening the
    // bounds needs more entries in both tables, or this reads past their end.
    return (track == 0 ? through : side)[code - DIRECTION_LOW];
}

// The result is worded to follow the value and to take a suffix: 0 and 0 give "must be 0", to
// which a caller can add " under CTC".
static std::string range_rule(int low, int high)
{
    return low == high ? "must be " + std::to_string(low)
                       : "is outside " + std::to_string(low) + " to " + std::to_string(high);
}

static std::string length_rule()
{
    // The bounds are floats; without the casts they could not pass through the integer wording
    // that prints "100 to 10000" with no decimals.
    return range_rule(static_cast<int>(LENGTH_LOW), static_cast<int>(LENGTH_HIGH));
}

static const char* const unit_rule = "is neither FEET nor METER";

std::vector<std::string> value_rules_summary()
{
    auto span = [](int low, int high) { return std::to_string(low) + " to " + std::to_string(high); };
    return {"length " + span(static_cast<int>(LENGTH_LOW), static_cast<int>(LENGTH_HIGH)) +
                ", unit FEET or METER",
            "signalling CTC or ABS (1 or 0)", "speed " + span(SPEED_LOW, SPEED_HIGH),
            "direction " + span(DIRECTION_LOW, DIRECTION_HIGH) + " under ABS, 0 under CTC"};
}

// The word a direction of both ways is also typed as.
static const char* const both_word = "both";

// The direction codes of a track and their words: "1 left to right, 2
// right to left, 3 both".
static std::string directions_told(int track)
{
    std::string text;
    for (int code = DIRECTION_LOW; code <= DIRECTION_HIGH; ++code) {
        text += std::string(code == DIRECTION_LOW ? "" : ", ") + std::to_string(code) + " " +
                (code == DIRECTION_HIGH ? both_word : direction_words(track, code));
    }
    return text;
}

// Every rule text has to begin with its verb ("is", "must be", "holds"), since it is set straight
// behind the quoted value.
std::string refusal_of(int field, const std::string& text, const std::string& rule)
{
    return std::string(field_name(field)) + ": " + quoted_value(text) + " " + rule;
}

// ---- reading a field's text --------------------------------------------------

// A whole integer: an optional sign and decimal digits, however many.
// Returns false for any other text, or one beyond 64 bits (`*huge` set).
static bool whole_integer(const std::string& text, long long* value, bool* huge)
{
    *huge = false;
    const char* begin = text.c_str();
    const char* end = begin + text.size();
    const char* digits = *begin == '+' || *begin == '-' ? begin + 1 : begin;
    // A lone sign or empty text leaves no digits and is refused. Comparing the span with the full
    // size also refuses a NUL inside the text, where `strspn` stops short.
    if (digits == end || std::strspn(digits, "0123456789") != static_cast<std::size_t>(end - digits)) {
        return false;
    }
    // `from_chars` takes a leading minus but not a plus, so a plus is stepped over. On overflow it
    // leaves `*value` unchanged and reports out of range, which becomes `*huge`.
    std::from_chars_result read = std::from_chars(*begin == '+' ? digits : begin, end, *value);
    *huge = read.ec == std::errc::result_out_of_range;
    return !*huge;
}

// Only `text` is raised to capitals, so the words passed in must already be in capitals or they
// can never match.
static bool word_is(const std::string& text, std::initializer_list<const char*> words)
{
    std::string upper = ascii_upper_text(text);
    for (const char* word : words) {
        if (upper == word) {
            return true;
        }
    }
    return false;
}

// A yes/no column's words: yes, y, no, n in any case.
static bool yes_no_value(const std::string& text, long long* value)
{
    if (word_is(text, {"YES", "Y"})) {
        *value = 1;
        return true;
    }
    if (word_is(text, {"NO", "N"})) {
        *value = 0;
        return true;
    }
    return false;
}

// A direction's words for `track`, or "both", in any case.
static bool direction_value(int track, const std::string& text, long long* value)
{
    for (int code = DIRECTION_LOW; code <= DIRECTION_HIGH; ++code) {
        // The temporary capitals live until the whole condition has been evaluated, so the pointer
        // in the list stays valid during the call. The words depend on the track: "left to right"
        // is 1 on the through track and no match on a side track.
        if (word_is(text, {ascii_upper_text(direction_words(track, code)).c_str()})) {
            *value = code;
            return true;
        }
    }
    if (word_is(text, {ascii_upper_text(both_word).c_str()})) {
        *value = DIRECTION_HIGH;
        return true;
    }
    return false;
}

// True for the columns that are yes or no: the side flags and the exists columns.
static bool is_yes_no_field(int field)
{
    // Any column without a track counts as yes or no here, so the text columns must be sorted out
    // beforehand, as `field_choices` and `read_field` both do.
    return track_of_field(field) < 0 || is_exists_field(field);
}

// True for the direction column of a track.
static bool is_direction_field(int field)
{
    int track = track_of_field(field);
    return track >= 0 && field == track_direction_field(track);
}

std::vector<std::string> field_choices(int field)
{
    if (field == UNIT_FIELD) {
        return {"FEET", "METER"};
    }
    if (field < FIRST_INTEGER_FIELD) {
        return {};
    }
    if (is_signal_field(field)) {
        return {"CTC", "ABS"};
    }
    if (is_yes_no_field(field)) {
        return {"yes", "no"};
    }
    // The signalling and yes/no columns have been answered above; this turns away the speed
    // columns, which have no words.
    if (!is_direction_field(field)) {
        return {};
    }
    std::vector<std::string> words;
    for (int code = DIRECTION_LOW; code <= DIRECTION_HIGH; ++code) {
        words.emplace_back(direction_words(track_of_field(field), code));
    }
    // 0 has no words in `direction_words`, yet it is the value a direction must have under CTC, so
    // a form has to be able to reach it.
    words.emplace_back("0");
    return words;
}

std::string field_word(int field, std::int16_t value)
{
    if (is_signal_field(field) && (value == 0 || value == 1)) {
        return value == 1 ? "CTC" : "ABS";
    }
    if (is_yes_no_field(field) && (value == 0 || value == 1)) {
        return value == 1 ? "yes" : "no";
    }
    // Values without a word fall through to the number: a direction of 0 gives null and is shown
    // as "0", and a yes/no column holding 7 is shown as "7".
    const char* words = is_direction_field(field) ? direction_words(track_of_field(field), value) : nullptr;
    return words != nullptr ? words : std::to_string(value);
}

static const char* const yes_no_rule = "is not yes, no, 1 or 0";
static const char* const signal_rule = "is not CTC, ABS, 1 or 0";

// The rule a typed integer of `field` must keep, alone: "" when `value`
// keeps it.  A side track's values may be 0, for a track that is not there.
static std::string typed_integer_rule(int field, long long value)
{
    int track = track_of_field(field);
    if (is_yes_no_field(field)) {
        return value == 0 || value == 1 ? "" : yes_no_rule;
    }
    if (is_signal_field(field)) {
        return value == 0 || value == 1 ? "" : signal_rule;
    }
    bool absent_value = track > 0 && value == 0;
    // Relies on the speed column standing right behind the signalling column of its track.
    // Whatever passes this test is taken to be a direction. A speed of 0 is accepted on a side
    // track but refused on the through track.
    if (field == track_signal_field(track) + 1) {
        bool within = value >= SPEED_LOW && value <= SPEED_HIGH;
        return within || absent_value ? "" : range_rule(SPEED_LOW, SPEED_HIGH);
    }
    // 0 is accepted on every track, because the signalling is not known here; `record_breaches`
    // later decides whether 0 fits.
    bool within = value >= DIRECTION_LOW && value <= DIRECTION_HIGH;
    return within || value == 0 ? "" : range_rule(DIRECTION_LOW, DIRECTION_HIGH);
}

// What an integer column's text stands for, before any rule: the number,
// or a word the column takes.
static std::string integer_of(int field, const std::string& text, field_reading reading, long long* value)
{
    std::int16_t signal = 0;
    // CTC and ABS are taken in both readings, whereas the other words below are taken only as
    // typed.
    if (is_signal_field(field) && signal_word_value(text, &signal)) {
        *value = signal;
        return "";
    }
    int track = track_of_field(field);
    bool words = reading == field_reading::TYPED;
    if (words && is_yes_no_field(field) && yes_no_value(text, value)) {
        return "";
    }
    if (words && is_direction_field(field) && direction_value(track, text, value)) {
        return "";
    }
    bool huge = false;
    if (whole_integer(text, value, &huge)) {
        return "";
    }
    // A typed number beyond 64 bits gets its column's ordinary message: the largest `long long`
    // breaks each typed rule, so twenty nines as a speed are told "is outside 5 to 60".
    if (huge) {
        return words ? typed_integer_rule(field, std::numeric_limits<long long>::max())
                     : "does not fit 16 bits";
    }
    if (is_signal_field(field)) {
        return signal_rule;
    }
    if (words && is_yes_no_field(field)) {
        return yes_no_rule;
    }
    if (words && is_direction_field(field)) {
        return "is not " + directions_told(track) + " or 0";
    }
    return "is not an integer";
}

static std::string read_integer(int field, const std::string& text, field_reading reading, block* record)
{
    long long value = 0;
    std::string why = integer_of(field, text, reading, &value);
    if (why.empty()) {
        // Held values need only fit the stored type: 32767 is taken and 32768 refused. The typed
        // rules are far narrower, so in both readings the cast below cannot change the value.
        why = reading == field_reading::TYPED ? typed_integer_rule(field, value)
              : value < std::numeric_limits<std::int16_t>::min() ||
                      value > std::numeric_limits<std::int16_t>::max()
                  ? "does not fit 16 bits"
                  : "";
    }
    if (why.empty()) {
        set_record_integer(record, field, static_cast<std::int16_t>(value));
    }
    return why;
}

static std::string read_length(const std::string& text, field_reading reading, float* length)
{
    float value = 0.0F;
    int in_range = 1;
    const char* end = convert_decimal(text.c_str(), &value, &in_range);
    // The conversion must end exactly at the end of the text, so "500x" is refused instead of
    // being read as 500. Infinities and NaN are refused in both readings.
    if (text.empty() || end != text.c_str() + text.size() || !std::isfinite(value)) {
        return "is not a number";
    }
    if (reading == field_reading::TYPED && !(in_range != 0 && value >= LENGTH_LOW && value <= LENGTH_HIGH)) {
        return length_rule();
    }
    *length = value;
    return "";
}

// The rule of a word the data file can hold in a field of `size` bytes.
static std::string held_word_rule(const std::string& text, std::size_t size)
{
    for (char c : text) {
        if (is_white_space(c)) {
            return "holds white space";
        }
        if (c == '\0' || c == '\x1a') {
            return "holds a NUL or Ctrl-Z byte, which a data file cannot hold";
        }
    }
    // One byte of the field is kept for the closing NUL, so a field of `size` bytes takes at most
    // `size - 1` characters.
    return text.size() > size - 1 ? "is longer than " + std::to_string(size - 1) + " characters" : "";
}

static std::string read_name(const std::string& text, field_reading reading, block* record)
{
    if (text.empty()) {
        return "is empty";
    }
    std::string why = held_word_rule(text, sizeof record->name);
    if (reading == field_reading::TYPED) {
        // The loop runs only while no rule is broken, so it cannot overwrite what `held_word_rule`
        // found. A character that `shown_char` would change counts as a control character.
        for (const char* p = text.c_str(); *p != '\0' && why.empty(); ++p) {
            why = shown_char(*p) != *p ? "holds a control character" : "";
        }
        why = why == "holds white space" ? "is not one word" : why;
    }
    if (!why.empty()) {
        return why;
    }
    std::string name = reading == field_reading::TYPED ? ascii_upper_text(text) : text;
    // The size was checked before the change to capitals, so the copy relies on `ascii_upper_text`
    // keeping the length. The extra byte is the closing NUL.
    std::memcpy(record->name, name.c_str(), name.size() + 1);
    return "";
}

static std::string read_unit(const std::string& text, field_reading reading, block* record)
{
    std::string unit = text;
    if (reading == field_reading::TYPED) {
        const char* named = unit_of_word(text);
        if (named == nullptr) {
            return unit_rule;
        }
        unit = named;
    }
    // A held unit is checked for its form alone, so a word other than FEET or METER can be stored
    // if it fits; `record_breaches` reports it later.
    std::string why = held_word_rule(unit, sizeof record->unit);
    if (why.empty()) {
        std::memcpy(record->unit, unit.c_str(), unit.size() + 1);
    }
    return why;
}

std::string read_field(int field, const std::string& text, field_reading reading, block* record)
{
    if (field == NAME_FIELD) {
        return read_name(text, reading, record);
    }
    if (field == LENGTH_FIELD) {
        return read_length(text, reading, &record->length);
    }
    if (field == UNIT_FIELD) {
        return read_unit(text, reading, record);
    }
    return read_integer(field, text, reading, record);
}

// ---- judging a record --------------------------------------------------------

namespace {

// What the judging of one record needs.
struct judging {
    const block* record;
    // The number of columns the line held, counted from column 0: with 3, columns 0 to 2 are
    // judged and the rest pass.
    int fields;
    std::vector<rule_breach>* breaches;
};

} // namespace

// True when `field` holds a value from `low` to `high`, or the record's line
// ended before it.
static bool in_range(const judging* j, int field, int low, int high)
{
    int value = record_integer(j->record, field);
    return field >= j->fields || (value >= low && value <= high);
}

// The breach of a value of `field` outside `low` to `high`, `why` after the rule.
static void add_breach(judging* j, int field, int low, int high, std::string_view why)
{
    j->breaches->push_back(
        {field, std::to_string(record_integer(j->record, field)), range_rule(low, high) + std::string(why)});
}

// The words of a breach are made only for a value that breaks its rule, as
// few do: the judging of a sound record allocates nothing.
static void expect_range(judging* j, int field, int low, int high, std::string_view why = "")
{
    if (!in_range(j, field, low, high)) {
        add_breach(j, field, low, high, why);
    }
}

static void judge_signalled(judging* j, int track)
{
    expect_range(j, track_signal_field(track), 0, 1, " (1 is CTC, 0 is ABS)");
    expect_range(j, track_speed_field(track), SPEED_LOW, SPEED_HIGH);
    int signal = track_of(j->record, track).signal;
    // The signalling chooses the direction's rule. With any other value, such as 2, neither rule
    // applies and the bad signalling is reported without a second breach for the direction.
    if (signal == 1) {
        expect_range(j, track_direction_field(track), 0, 0, " under CTC");
    } else if (signal == 0 && !in_range(j, track_direction_field(track), DIRECTION_LOW, DIRECTION_HIGH)) {
        // `in_range` is asked first and `expect_range` avoided, because this suffix has to be
        // built as a string, which would allocate for sound records too.
        add_breach(j, track_direction_field(track), DIRECTION_LOW, DIRECTION_HIGH,
                   " under ABS (" + directions_told(track) + ")");
    }
}

static void judge_side_track(judging* j, int track)
{
    expect_range(j, track_exists_field(track), 0, 1);
    int exists = track_of(j->record, track).exists;
    // An exists value other than 0 or 1 has already been reported above, and the track's other
    // columns are then not judged, as it is unclear which rules would hold.
    if (exists == 0) {
        for (int field :
             {track_signal_field(track), track_speed_field(track), track_direction_field(track)}) {
            expect_range(j, field, 0, 0, " when the side track does not exist");
        }
    } else if (exists == 1) {
        judge_signalled(j, track);
    }
}

std::vector<int> leftover_fields(const block* record)
{
    std::vector<int> fields;
    for (int track = 0; track < TRACK_COUNT; ++track) {
        side_track values = track_of(record, track);
        for (int field :
             {track_signal_field(track), track_speed_field(track), track_direction_field(track)}) {
            bool absent = values.exists == 0;
            bool ctc_direction =
                values.exists == 1 && values.signal == 1 && field == track_direction_field(track);
            // The two cases exclude each other, so no column is listed twice. Columns already 0
            // are left out, which makes an empty result mean there is nothing to clear.
            if ((absent || ctc_direction) && record_integer(record, field) != 0) {
                fields.push_back(field);
            }
        }
    }
    return fields;
}

std::vector<rule_breach> record_breaches(const block* record, int fields, unsigned tracks)
{
    std::vector<rule_breach> breaches;
    judging j{record, fields, &breaches};
    // The length is column 1, so it is judged once two columns were read. Writing the range as a
    // negated test also catches NaN, for which both comparisons are false.
    if (fields > 1 && !(record->length >= LENGTH_LOW && record->length <= LENGTH_HIGH)) {
        breaches.push_back({LENGTH_FIELD, "", length_rule()}); // the caller writes the length as it likes
    }
    if (fields > 2 && !unit_is_known(record->unit)) {
        breaches.push_back({UNIT_FIELD, record->unit, unit_rule});
    }
    if ((tracks & 1U) != 0) {
        judge_signalled(&j, TRACK_THROUGH);
    }
    // The side flags are judged whatever `tracks` holds, and between the through track and the
    // side tracks to keep the breaches in column order.
    for (int side = 0; side < SIDE_COUNT; ++side) {
        expect_range(&j, side_flag_field(side), 0, 1);
    }
    for (int track = TRACK_CROSS; track < TRACK_COUNT; ++track) {
        // Bit number `track` selects the track: a mask of 1 judges the through track and none of
        // the side tracks.
        if ((tracks & (1U << track)) != 0) {
            judge_side_track(&j, track);
        }
    }
    return breaches;
}
