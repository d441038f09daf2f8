/*
 * Builds import rows from a reader's events with the state kept in json_rows: depth goes from 0 to
 * 1 at the array and to 2 in a row's object, while skipped counts the nesting inside a value that
 * is no cell. A key sets the column its value goes to, so the key's event must come before the
 * value's. A faulty row is still walked to its end, so that its other faults are noted, but only a
 * sound one reaches take_row.
 */
#include "services/json_row_events.h"

#include <cmath>

#include "text/convert.h"
#include "text/latin1.h"

json_rows json_rows_before(import_rows* rows, long first_row)
{
    // The row starts one below first_row because an element adds one before its number is used:
    // with first_row 1, the first element is 0 + 1 = 1.
    return json_rows{rows, 0, first_row - 1, 0, -1, 0, "", true, {}, {}, false};
}

static void row_fault(json_rows* r, const std::string& column, const std::string& message)
{
    import_fault(&r->rows->faults, r->row, column, message);
    r->row_sound = false;
}

// A value where a row's cell goes, not inside a value that is none.
static bool at_cell(const json_rows* r)
{
    return r->depth == 2 && r->skipped == 0;
}

bool json_rows_refuse(json_rows* r, const char* what)
{
    import_fault(&r->rows->faults, 1, "input", what);
    r->stopped = true;
    return false;
}

// A value in the array that is no object.
static void not_an_object(json_rows* r)
{
    ++r->row;
    import_fault(&r->rows->faults, r->row, "row", "is not an object");
}

static void take_cell(json_rows* r, std::string_view text, bool is_string)
{
    if (r->column < 0) {
        return; // an unknown key, noted when it was read
    }
    bool text_column = is_text_column(r->column);
    if (text_column && !is_string) {
        row_fault(r, r->key, "is not a string");
        return;
    }
    std::string bytes;
    if (text_column && !utf8_to_latin1(text, &bytes)) {
        row_fault(r, r->key, "holds a character beyond Latin-1");
        return;
    }
    // A column that is not text takes a string or a number alike, its text unconverted.
    r->cells.push_back({r->column, text_column ? bytes : std::string(text)});
}

// A text or number; `cell` false for one that can be no cell's value.
bool json_row_value(json_rows* r, std::string_view text, bool is_string, bool cell)
{
    if (r->depth == 0) {
        return json_rows_refuse(r, "is not an array of objects");
    }
    if (r->depth == 1 && r->skipped == 0) {
        not_an_object(r);
    } else if (at_cell(r) && !cell && r->column >= 0) {
        row_fault(r, r->key, "is not text or a number");
    } else if (at_cell(r) && cell) {
        take_cell(r, text, is_string);
    }
    return true;
}

bool json_row_real(json_rows* r, double value, std::string_view written)
{
    // The two decimals the file holds, read as the file's own text would be.
    if (r->column == 1 && std::isfinite(value)) {
        return json_row_value(r, fixed_text(value, 2), false);
    }
    return json_row_value(r, written, false);
}

bool json_row_start(json_rows* r, bool object)
{
    if (r->depth == 0 && !object) {
        r->depth = 1;
        return true;
    }
    if (r->depth == 0) {
        return json_rows_refuse(r, "is not an array of objects");
    }
    if (r->depth == 1 && r->skipped == 0 && object) {
        ++r->row;
        r->depth = 2;
        r->row_sound = true;
        r->keys = 0;
        r->cells.clear();
        r->seen.assign(IMPORT_COLUMN_COUNT, false);
        return true;
    }
    // Told as a value before skipped goes up: afterwards the tests for skipped == 0 would fail and
    // the fault would be lost.
    json_row_value(r, "", false, false);
    ++r->skipped;
    return true;
}

bool json_row_key(json_rows* r, std::string_view name)
{
    if (!at_cell(r)) {
        return true;
    }
    r->key = name;
    // The count goes up for unknown and repeated keys too, so it stays the key's position in the
    // object, from 0.
    r->column = import_column_at(name, r->keys++);
    if (r->column < 0) {
        row_fault(r, r->key, unknown_column(r->key));
    } else if (r->seen[static_cast<std::size_t>(r->column)]) {
        row_fault(r, r->key, "is named twice");
        // The repeated key's value is then passed over without a fault of its own.
        r->column = -1;
    } else {
        r->seen[static_cast<std::size_t>(r->column)] = true;
    }
    return true;
}

bool json_row_end(json_rows* r, bool object)
{
    // Skipped values end first: in {"a":[1]} the inner end takes skipped from 1 to 0 and leaves
    // depth at 2.
    if (r->skipped > 0) {
        --r->skipped;
        return true;
    }
    if (!object) {
        r->depth = 0;
        return true;
    }
    r->depth = 1;
    r->column = -1;
    if (r->row_sound) {
        take_row(r->rows, r->row, r->cells);
    }
    return true;
}
