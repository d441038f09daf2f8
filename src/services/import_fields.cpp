#include "services/import_fields.h"

#include <cstring>

#include "blocks/fields.h"
#include "blocks/relation.h"
#include "text/convert.h"
#include "text/latin1.h"

// Whether every row needs `field`: a name, and the fields `add` needs.
static bool row_needs(int field)
{
    return field == NAME_FIELD || required_for_new_record(field);
}

int import_column_of(std::string_view name)
{
    return name == ROLE_COLUMN ? ROLE_FIELD : field_of_name(name);
}

int import_column_at(std::string_view name, std::size_t place)
{
    if (place < EXPORT_COLUMNS.size() && name == import_column_name(EXPORT_COLUMNS[place])) {
        return EXPORT_COLUMNS[place];
    }
    return import_column_of(name);
}

const char* import_column_name(int column)
{
    return column == ROLE_FIELD ? ROLE_COLUMN : field_name(column);
}

// The column can be a name taken from the input, so it is cut to `QUOTED_INPUT_MAX` before it is
// shown.
void import_fault(import_faults* faults, long row, const std::string& column, const std::string& message)
{
    faults->said.push_back(shown(faults->input) + ":" + std::to_string(row) + ": " +
                           shown(column.substr(0, QUOTED_INPUT_MAX).c_str()) + ": " + message);
}

std::vector<std::string> export_column_names()
{
    std::vector<std::string> names;
    names.reserve(EXPORT_COLUMNS.size());
    for (int column : EXPORT_COLUMNS) {
        names.emplace_back(import_column_name(column));
    }
    return names;
}

std::string unknown_column(const std::string& name)
{
    return "is no column of a data file" + did_you_mean(name, export_column_names());
}

bool check_header(import_rows* rows, const std::vector<std::string>& names, std::vector<int>* columns)
{
    std::size_t faults = rows->faults.said.size();
    std::vector<bool> seen(IMPORT_COLUMN_COUNT, false);
    for (const std::string& name : names) {
        int column = import_column_of(name);
        if (column < 0) {
            import_fault(&rows->faults, 1, "header", quoted_input(name) + " " + unknown_column(name));
        } else if (seen[static_cast<std::size_t>(column)]) {
            import_fault(&rows->faults, 1, "header", quoted_input(name) + " is named twice");
        } else {
            seen[static_cast<std::size_t>(column)] = true;
        }
        columns->push_back(column);
    }
    for (int field = 0; field < FIELD_COUNT; ++field) {
        if (row_needs(field) && !seen[static_cast<std::size_t>(field)]) {
            import_fault(&rows->faults, 1, "header",
                         std::string("the column '") + field_name(field) + "' is missing");
        }
    }
    return rows->faults.said.size() == faults;
}

// The side a role cell names: -1 for a block (an empty cell).  Returns
// false for any other text.
static bool side_of_role(const std::string& text, int* side)
{
    if (text.empty()) {
        *side = -1;
        return true;
    }
    std::string lower;
    for (char c : text) {
        // Only A to Z are folded, so "LEFT" and "Left" both name the left side whatever the
        // locale.
        lower += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
    *side = side_of_name(lower.c_str());
    return *side >= 0;
}

// Judges the rules between a typed record's fields, each breach quoting the
// cell as it was typed.
static void judge_typed(import_rows* rows, long row, const block& record,
                        const std::vector<const std::string*>& typed)
{
    for (const rule_breach& breach : record_breaches(&record)) {
        if (side_of_flag_field(breach.field) >= 0) {
            continue; // a side's flag follows the parts, judged when they are placed
        }
        const std::string* text = typed[static_cast<std::size_t>(breach.field)];
        // A field the row left out has no typed text, so the breach's own value stands in.
        std::string value = text != nullptr ? quoted_value(*text) : breach.value;
        import_fault(&rows->faults, row, field_name(breach.field), value + " " + breach.rule);
    }
}

// Clears what a CTC or absent track of a typed row leaves over, as `set`
// clears it when the track changes, with one warning for the row.
static void clear_leftovers(import_rows* rows, long row, block* record)
{
    std::vector<int> fields = leftover_fields(record);
    if (fields.empty()) {
        return;
    }
    std::string names;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        names += (i == 0 ? "" : ", ") + std::string(field_name(fields[i]));
        set_record_integer(record, fields[i], 0);
    }
    rows->faults.warned.push_back(shown(rows->faults.input) + ":" + std::to_string(row) +
                                  ": warning: " + names +
                                  " cleared, as set clears what a CTC or absent track "
                                  "leaves over");
}

void take_row(import_rows* rows, long row, const std::vector<import_cell>& cells)
{
    std::size_t faults = rows->faults.said.size();
    import_record taken{block{}, row, -1, false, 0, 0};
    std::vector<const std::string*> typed(IMPORT_COLUMN_COUNT, nullptr);
    for (const import_cell& cell : cells) {
        // An empty cell gives nothing, as a column left out; but a unit held
        // empty is a unit as a data file holds it (a record whose line was
        // not read in full), taken as it stands.
        bool held_empty_unit = cell.column == UNIT_FIELD && rows->reading == field_reading::AS_HELD;
        if (cell.text.empty() && cell.column != 0 && cell.column != ROLE_FIELD && !held_empty_unit) {
            continue;
        }
        typed[static_cast<std::size_t>(cell.column)] = &cell.text;
        if (cell.column == ROLE_FIELD) {
            taken.role_given = true;
            if (!side_of_role(cell.text, &taken.side)) {
                import_fault(&rows->faults, row, ROLE_COLUMN,
                             quoted_value(cell.text) + " is not empty, left, right, top or bottom");
            }
            continue;
        }
        taken.given |= std::uint32_t{1} << static_cast<unsigned>(cell.column);
        std::string rule = read_field(cell.column, cell.text, rows->reading, &taken.values);
        if (!rule.empty()) {
            import_fault(&rows->faults, row, field_name(cell.column), quoted_value(cell.text) + " " + rule);
        }
        int side = side_of_flag_field(cell.column);
        if (side >= 0) {
            taken.flags_given |= 1U << static_cast<unsigned>(side);
        }
    }
    for (int field = 0; field < FIELD_COUNT; ++field) {
        if (row_needs(field) && typed[static_cast<std::size_t>(field)] == nullptr) {
            import_fault(&rows->faults, row, field_name(field), "is required");
        }
    }
    bool sound = rows->faults.said.size() == faults;
    if (sound && rows->reading == field_reading::TYPED) {
        if (taken.values.through_signal == 0 && typed[5] == nullptr) {
            import_fault(&rows->faults, row, field_name(track_direction_field(TRACK_THROUGH)),
                         "is required under ABS");
        } else {
            clear_leftovers(rows, row, &taken.values);
            judge_typed(rows, row, taken.values, typed);
        }
    }
    rows->records.push_back(taken);
}
