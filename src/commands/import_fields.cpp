/*
 * Checks one value at a time and stores it in a block, or reports it and leaves the destination as
 * it was. import_text picks the check by field number: 0 and 2 are words, 1 is the length, the
 * rest are integers. Integer text is parsed first and then passes through import_integer_value,
 * the range check that JSON integers also reach. Each refusal ends in import_fault, which clears
 * the flag the whole import shares.
 */
#include "commands/import_fields.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "blocks/fields.h"
#include "blocks/rules.h"
#include "commands/common.h"
#include "platform/textfile.h"
#include "text/convert.h"

// The origin is const, but its pointer still reaches the caller's flag. Nothing here sets that
// flag back to true, so one fault marks the whole input.
void import_fault(const origin& at, const std::string& column, const std::string& message)
{
    std::string line =
        shown(at.input) + ":" + std::to_string(at.row) + ": " + shown(column.c_str()) + ": " + message;
    std::fprintf(stderr, "%s\n", line.c_str());
    *at.sound = false;
}

static bool holds_white_space(const std::string& text)
{
    for (char c : text) {
        if (is_white_space(c)) {
            return true;
        }
    }
    return false;
}

// A name or unit: what the data file can hold as one word of its field.
void import_word(const origin& at, int field, const std::string& text, char* dest, std::size_t size)
{
    const char* column = field_name(field);
    if (field == 0 && text.empty()) {
        import_fault(at, column, "is empty");
    } else if (holds_white_space(text)) {
        import_fault(at, column, "holds white space");
    } else if (text.size() > size - 1) {
        import_fault(at, column, "is longer than " + std::to_string(size - 1) + " characters");
    } else if (text.find('\0') != std::string::npos ||
               text.find(static_cast<char>(TEXT_EOF_MARK)) != std::string::npos) {
        import_fault(at, column, "holds a NUL or Ctrl-Z byte, which a data file cannot hold");
    } else {
        // The size test above leaves room for the terminator: with a size of 9, at most 8
        // characters and their NUL are copied.
        std::memcpy(dest, text.c_str(), text.size() + 1);
    }
}

void import_length(const origin& at, const std::string& text, float* dest)
{
    float value = 0.0F;
    int in_range = 1;
    // The conversion must end where the string really ends, so trailing text as in "12x" is
    // refused, and so is text with a NUL inside.
    const char* end = convert_decimal(text.c_str(), &value, &in_range);
    if (text.empty() || end != text.c_str() + text.size() || !std::isfinite(value)) {
        import_fault(at, "length", "'" + shown(text.c_str()) + "' is not a finite number");
        return;
    }
    *dest = value;
}

void import_integer_value(const origin& at, int field, long long value, block* record)
{
    if (value < -32768 || value > 32767) {
        import_fault(at, field_name(field), std::to_string(value) + " does not fit 16 bits");
        return;
    }
    set_record_integer(record, field, static_cast<std::int16_t>(value));
}

void import_integer_text(const origin& at, int field, const std::string& text, block* record)
{
    std::int16_t signal = 0;
    if (is_signal_field(field) && signal_word_value(text, &signal)) {
        set_record_integer(record, field, signal);
        return;
    }
    std::size_t digits = (!text.empty() && (text[0] == '+' || text[0] == '-')) ? 1 : 0;
    // A lone sign is refused: for "-" both digits and the size are 1, so no digit follows.
    bool plain = text.size() > digits && text.find_first_not_of("0123456789", digits) == std::string::npos;
    if (!plain) {
        import_fault(
            at, field_name(field),
            "'" + shown(text.c_str()) +
                (is_signal_field(field) ? "' is not CTC, ABS or an integer" : "' is not an integer"));
        return;
    }
    // At most six digits reach std::stoll, so it cannot throw for range; 40000 passes here and is
    // refused by import_integer_value.
    if (text.size() - digits > 6) {
        import_fault(at, field_name(field), text + " does not fit 16 bits");
        return;
    }
    import_integer_value(at, field, std::stoll(text), record);
}

void import_text(const origin& at, int field, const std::string& text, block* record)
{
    if (field == 0) {
        import_word(at, 0, text, record->name, sizeof record->name);
    } else if (field == 1) {
        import_length(at, text, &record->length);
    } else if (field == 2) {
        import_word(at, 2, text, record->unit, sizeof record->unit);
    } else {
        import_integer_text(at, field, text, record);
    }
}
