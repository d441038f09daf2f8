#include "commands/import_fields.h"

#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "blocks/fields.h"
#include "commands/common.h"

using ordered_json = nlohmann::ordered_json;

// UTF-8 back to bytes, each code point one Latin-1 byte; false for a code
// point beyond Latin-1.
static bool utf8_to_latin1(const std::string& text, std::string* out)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            *out += static_cast<char>(c);
        } else if ((c == 0xC2 || c == 0xC3) && i + 1 < text.size()) {
            *out += static_cast<char>(((c & 0x03) << 6) | (static_cast<unsigned char>(text[++i]) & 0x3F));
        } else {
            return false;
        }
    }
    return true;
}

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
        double number = value.is_number() ? value.get<double>() : NAN;
        if (!std::isfinite(number)) {
            import_fault(at, column, "is not a finite number");
            return;
        }
        // The two decimals the file holds, converted as the file's own text would be.
        char text[400];
        std::snprintf(text, sizeof text, "%.2f", number);
        import_length(at, text, &record->length);
        return;
    }
    if (value.is_number_integer()) {
        import_integer_value(at, field, value.get<long long>(), record);
    } else if (value.is_number_unsigned()) {
        import_fault(at, column, "does not fit 16 bits");
    } else {
        import_fault(at, column, "is not an integer");
    }
}

bool import_json(const std::string& text, const char* input, std::vector<block>* records)
{
    bool sound = true;
    origin at{input, 1, &sound};
    ordered_json document = ordered_json::parse(text, nullptr, false);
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
        for (const auto& item : object.items()) {
            if (import_column_of(item.key()) < 0) {
                import_fault(at, item.key(), "is no column of a data file");
            }
        }
        records->push_back(record);
    }
    return sound;
}
