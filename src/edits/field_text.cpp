/*
 * Lists the columns of a record that count as values and turns one column into text, the length
 * and unit apart from the integer columns.
 */
#include "edits/field_text.h"

#include "blocks/fields.h"
#include "blocks/relation.h"
#include "blocks/rules.h"
#include "datafile/line_format.h"

const std::vector<int>& value_fields()
{
    // The same columns for every form, worked out once: a key looks its field up here.
    static const std::vector<int> fields = [] {
        std::vector<int> made = {LENGTH_FIELD, UNIT_FIELD};
        for (int field = FIRST_INTEGER_FIELD; field < FIELD_COUNT; ++field) {
            // Only fields for which side_of_flag_field gives a negative side are kept, so the side
            // flags stay out.
            if (side_of_flag_field(field) < 0) {
                made.push_back(field);
            }
        }
        return made;
    }();
    return fields;
}

std::string field_text(const block* record, int field)
{
    if (field == LENGTH_FIELD) {
        char text[64];
        return {text, format_length(record->length, text)};
    }
    if (field == UNIT_FIELD) {
        return record->unit;
    }
    return field_word(field, record_integer(record, field));
}
