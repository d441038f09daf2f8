/*
 * Turns a JSON array of objects into records, one per object. parse_rows builds the document and,
 * while parsing, notes repeated keys, since the finished document no longer shows them.
 * import_json then looks up each field by name and hands its value to take_json_value, which
 * checks the JSON type and passes it on to the shared import checks. Faults do not stop the run
 * once the input is known to be an array, so one pass reports problems from all rows.
 */
#include "commands/import_fields.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "blocks/fields.h"
#include "blocks/rules.h"
#include "commands/common.h"
#include "text/latin1.h"

using ordered_json = nlohmann::ordered_json;

static void take_json_value(const origin& at, int field, const ordered_json& value, block* record)
{
    const char* column = field_name(field);
    if (field == 0 || field == 2) {
        std::string bytes;
        if (!value.is_string()) {
            import_fault(at, column, "is not a string");
        } else if (!utf8_to_latin1(value.get<std::string>(), &bytes)) {
            import_fault(at, column, "holds a character beyond Latin-1");
        } else {
            import_text(at, field, bytes, record);
        }
        return;
    }
    if (field == 1) {
        // A value that is not a number becomes NAN, so the one finiteness test below refuses it
        // too.
        double number = value.is_number() ? value.get<double>() : NAN;
        if (!std::isfinite(number)) {
            import_fault(at, column, "is not a finite number");
            return;
        }
        // The two decimals the file holds, converted as the file's own text would be.
        import_length(at, fixed_text(number, 2), &record->length);
        return;
    }
    std::int16_t signal = 0;
    // A string that is no signal word fails the number tests as well and ends in the last branch,
    // so "12" in quotes is refused.
    if (value.is_string() && is_signal_field(field) && signal_word_value(value.get<std::string>(), &signal)) {
        set_record_integer(record, field, signal);
    } else if (value.is_number_unsigned()) {
        // Checked before the signed reading, which would wrap it.
        std::uint64_t number = value.get<std::uint64_t>();
        if (number > 32767) {
            import_fault(at, column, std::to_string(number) + " does not fit 16 bits");
        } else {
            import_integer_value(at, field, static_cast<long long>(number), record);
        }
    } else if (value.is_number_integer()) {
        // The parser types non-negative integers as unsigned, so what arrives here is negative;
        // -40000 is refused by the 16-bit check.
        import_integer_value(at, field, value.get<long long>(), record);
    } else if (value.is_number_float() && std::isfinite(value.get<double>()) &&
               std::floor(value.get<double>()) == value.get<double>()) {
        import_fault(at, column, "does not fit 16 bits"); // an integer too long for 64 bits
    } else {
        import_fault(at, column,
                     is_signal_field(field) ? "is not CTC, ABS or an integer" : "is not an integer");
    }
}

namespace {

// A key named twice in one row, which the parser would otherwise keep only
// the last of.
struct repeated_key {
    long row;
    std::string key;
};

} // namespace

// Parses `text`, noting every key that a row's object names twice.
static ordered_json parse_rows(const std::string& text, std::vector<repeated_key>* repeated)
{
    long row = 0;
    std::vector<std::string> keys;
    auto watch = [&](int depth, ordered_json::parse_event_t event, ordered_json& parsed) {
        using event_t = ordered_json::parse_event_t;
        // These events open an element, whatever its type; end events are left out so that an
        // object is not counted twice. Elements of the outer array come at depth 1 and the keys of
        // a row at depth 2, so keys of nested objects are ignored.
        bool element =
            event == event_t::object_start || event == event_t::array_start || event == event_t::value;
        if (depth == 1 && element) {
            // Counted from 1 and for elements that are not objects too, which keeps it in step
            // with the row numbers in import_json.
            ++row;
            keys.clear();
        } else if (depth == 2 && event == event_t::key) {
            std::string key = parsed.get<std::string>();
            if (std::find(keys.begin(), keys.end(), key) != keys.end()) {
                // A key named three times is noted twice, once for each repeat.
                repeated->push_back({row, key});
            }
            keys.push_back(key);
        }
        // Returning false would drop the value from the document.
        return true;
    };
    // With exceptions off, a syntax error comes back as a discarded value, which the caller must
    // test for.
    return ordered_json::parse(text, watch, false);
}

bool import_json(const std::string& text, const char* input, std::vector<block>* records)
{
    bool sound = true;
    origin at{input, 1, &sound};
    std::vector<repeated_key> repeated;
    ordered_json document = parse_rows(text, &repeated);
    if (document.is_discarded() || !document.is_array()) {
        import_fault(at, "input",
                     document.is_discarded() ? "is not valid JSON" : "is not an array of objects");
        return false;
    }
    for (std::size_t i = 0; i < document.size(); ++i) {
        at.row = static_cast<long>(i + 1);
        const ordered_json& object = document[i];
        if (!object.is_object()) {
            import_fault(at, "row", "is not an object");
            continue;
        }
        block record{};
        for (int field = 0; field < FIELD_COUNT; ++field) {
            auto found = object.find(field_name(field));
            if (found == object.end()) {
                import_fault(at, field_name(field), "is missing");
                continue;
            }
            take_json_value(at, field, *found, &record);
        }
        // The loop above looks up known names only, so unknown keys need this second pass.
        for (const auto& item : object.items()) {
            if (field_of_name(item.key()) < 0) {
                import_fault(at, item.key(), "is no column of a data file");
            }
        }
        // A row with refused fields is still added, with those fields as block{} left them, so the
        // records are fit for use only when the result is true.
        records->push_back(record);
    }
    for (const repeated_key& twice : repeated) {
        at.row = twice.row;
        import_fault(at, twice.key, "is named twice");
    }
    return sound;
}
