// What the CSV, TSV and JSON readers of `import` share: a row as the cells
// it names, and the one way a row becomes a record, by the value rules'
// own reading of each field.  For the import commands only.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "blocks/block.h"
#include "blocks/fields.h"
#include "blocks/rules.h"
#include "services/exchange.h"

// The column that names a record's role: empty for a block, else the side
// ("left", "right", "top", "bottom") of the block whose structure part it is.
inline constexpr const char* ROLE_COLUMN = "role";

// The columns a table may name: the 30 fields by their numbers, and the
// role after them.
inline constexpr int ROLE_FIELD = 30;
inline constexpr int IMPORT_COLUMN_COUNT = 31;

// The columns in the order an export writes them: the name, the role, then
// the other fields in the data file's order, so that whoever reads a table
// sees at once which rows are blocks and which are parts of the block above.
inline constexpr std::array<int, IMPORT_COLUMN_COUNT> EXPORT_COLUMNS = [] {
    std::array<int, IMPORT_COLUMN_COUNT> order{NAME_FIELD, ROLE_FIELD};
    for (int field = NAME_FIELD + 1; field < FIELD_COUNT; ++field) {
        order[static_cast<std::size_t>(field) + 1] = field;
    }
    return order;
}();

// The names of the columns in EXPORT_COLUMNS' order.  This function can't
// fail, but for memory.
std::vector<std::string> export_column_names();

// True for the columns that hold text (the name, the unit and the role),
// which CSV and JSON carry as UTF-8.  This function can't fail.
inline bool is_text_column(int column)
{
    return column == 0 || column == 2 || column == ROLE_FIELD;
}

// The column named `name` (a field, or ROLE_FIELD), or -1.  This function
// can't fail.
int import_column_of(std::string_view name);

// The same, asking first whether `name` is the column in place `place` of
// EXPORT_COLUMNS, where a row an export wrote names it.  This function
// can't fail.
int import_column_at(std::string_view name, std::size_t place);

// The name of column `column`.  This function can't fail.
const char* import_column_name(int column);

// The faults of an import so far, each "INPUT:ROW: column: message", and
// what they are about.
struct import_faults {
    const char* input; // the input's name, for the messages
    std::vector<std::string> said;
    std::vector<std::string> warned; // what was taken otherwise than written, a line a row
};

// Adds a fault about `column` of row `row`.  This function can't fail, but
// for memory.
void import_fault(import_faults* faults, long row, const std::string& column, const std::string& message);

// The fault of an unknown column: its name and the column it may have
// meant.  This function can't fail, but for memory.
std::string unknown_column(const std::string& name);

// One cell of a row: its column and its text, as the data file's bytes
// (the readers turn UTF-8 into Latin-1 before).
struct import_cell {
    int column;
    std::string text;
};

// A record read from a row, with what the row said of its role.
struct import_record {
    block values;
    long row;
    int side;             // -1: a block; else the side whose structure part it is
    bool role_given;      // the row has a role cell
    unsigned flags_given; // a bit a side: the row gave that side's flag
    std::uint32_t given;  // a bit a field (1 << column): the row gave a value for it
};

// Everything the rows of one import build up.
struct import_rows {
    field_reading reading;
    import_faults faults;
    std::vector<import_record> records;
};

// Reads the cells of row `row` into a new record of `rows`, each by
// `read_field` under `rows->reading`; a column the row leaves out, or
// whose cell is empty, is left as `add` leaves it.  Under TYPED the record's rules are judged too.
// Every fault goes to `rows->faults`.  This function can't fail, but for
// memory.
void take_row(import_rows* rows, long row, const std::vector<import_cell>& cells);

// Checks a header's names: each a column, none twice, and every column a
// record needs there.  Returns false after noting each fault on row 1.
// This function can't fail, but for memory.
bool check_header(import_rows* rows, const std::vector<std::string>& names, std::vector<int>* columns);

// Puts the records in their place when the rows gave roles: each structure
// part right behind its block, in the order left, right, top, bottom,
// unless the rows' own order already means the same; under TYPED the side
// flags are set from the parts, and a flag a row gave that disagrees is a
// fault.  Then checks what the records mean as a layout: a part without
// its block, two parts of one side, and under TYPED a name used by two
// blocks or a flag whose part is missing.  Returns the records in their
// order, or nothing after noting the faults; `*given`, when not null, the
// fields each of them was given (`import_record::given`), in the same
// order.  This function can't fail, but for memory.
std::vector<block> place_records(import_rows* rows, std::vector<std::uint32_t>* given = nullptr);

// Reads a CSV, TSV (its bytes by `encoding`) or JSON text into `rows`.
// Return false when the input as a whole was refused (a fault noted); a
// refused row is only noted.
bool read_csv_rows(const std::string& text, bool tab_separated, import_encoding encoding, import_rows* rows);
bool read_json_rows(const std::string& text, import_rows* rows);
