// `railblocks export` and `railblocks import`: the records of a data file
// as CSV (RFC 4180) or JSON, and back.
//
// Both forms have the 30 columns of the data file, named and ordered as
// `field_name` gives them, one row (or object) per record in file order,
// with the values as the file holds them: the length with two decimals,
// integers in decimal.  In JSON, texts are read and written as Latin-1, so
// that every byte of a name survives the way there and back.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "blocks/block.h"
#include "blocks/rules.h"
#include "services/common.h"

// The forms of a table that `export` writes and `import` reads.
enum class import_format { CSV, TSV, JSON };

// A form of table as the commands and the browser name it: its name (as
// `--format` takes it, and the ending of a file in it) and the type a web
// server gives it.
struct table_form {
    import_format format;
    const char* name;
    const char* content_type;
};

// Every form, in the order they are listed.
inline constexpr table_form TABLE_FORMS[] = {
    {import_format::CSV, "csv", "text/csv; charset=utf-8"},
    {import_format::TSV, "tsv", "text/tab-separated-values; charset=utf-8"},
    {import_format::JSON, "json", "application/json"},
};

// The form named `name` ("csv", "tsv" or "json"), or null.  This function
// can't fail.
const table_form* table_form_named(const std::string& name);

// The forms' names, as a list, and as a person reads them ("csv, tsv or
// json").  These functions can't fail, but for memory.
std::vector<std::string> table_form_names();
std::string table_form_choices();

// The records of the list that starts at `first` as CSV: a header row and
// one row per record, CR LF line ends; with `separator` ';' the fields are
// parted by semicolons and the lengths have a decimal comma, as
// spreadsheets write CSV where the comma is the decimal mark; with `words`
// the coded values are written as a form shows them (CTC or ABS, yes or
// no, a direction's words), which import reads back.  This function can't
// fail, but for memory.
std::string export_csv(const block* first, char separator = ',', bool words = false);

// The same as tab-separated values, as VisiData and `import` read them:
// the cells unquoted (no field of a data file can hold a tab or a line
// end), names and units guarded against formulas as in CSV, LF line ends.
// This function can't fail, but for memory.
std::string export_tsv(const block* first, bool words = false);

// The same as one JSON array of objects with the same keys in the same
// order, numbers as numbers.  This function can't fail, but for memory.
std::string export_json(const block* first);

// The same three exports handed to `sink` a piece at a time, so that no
// text of the whole layout is held: the same bytes in the same order.
// Return false when the sink stopped the export.  These functions can't
// fail, but for memory.
bool export_csv(const block* first, const text_sink& sink, char separator = ',', bool words = false);
bool export_tsv(const block* first, const text_sink& sink, bool words = false);
bool export_json(const block* first, const text_sink& sink);

// The export of the records of `first` in `format`, as the three above
// write it (`separator` for CSV alone, `words` for CSV and TSV).  Returns
// false when the sink stopped it.  This function can't fail, but for memory.
bool export_table(import_format format, const block* first, const text_sink& sink, char separator = ',',
                  bool words = false);

// How the bytes of a CSV or TSV table are read: UTF-8 (a byte that is not
// is refused), Latin-1 (a byte a character), or GUESSED: UTF-8 when the
// whole table is, Latin-1 when it holds no UTF-8 beyond ASCII, and refused
// where it holds both, naming the first stray byte's row and column.  JSON
// is always UTF-8.
enum class import_encoding { GUESSED, UTF8, LATIN1 };

// Reads `text`, a table in `format`, into a new block list, each value by
// `read_field` under `reading`, checking every row first.  A table names
// its columns by the names `field_name` gives (CSV and TSV in a header,
// JSON as keys), in any order, with the optional column "role" (a CSV
// whose header is parted by semicolons is read so, with a decimal comma in
// its lengths); a column
// left out is left as `add` leaves it, but name, length, unit,
// through_signal and through_speed must be there.  With roles, each
// structure part goes right behind its block whatever the rows' order.
// Every fault is added to `*faults` as "INPUT:ROW: column: message",
// `input` naming the input.  Returns true with `*first` the list, its
// records from `pool` (null for no rows), or false with every record taken
// given back.  A CSV or TSV table's bytes are read by `encoding`; `*given`,
// when not null, is filled with the fields each record's row gave (a bit a
// column), in list order; `*warnings`, when not null, with what rows gave
// that was taken otherwise (a CTC track's direction, an absent track's
// values, cleared as `set` clears them), a line a row.  This
// function can't fail, but for memory.
bool import_records(const std::string& text, import_format format, field_reading reading, const char* input,
                    block_pool* pool, block** first, std::vector<std::string>* faults,
                    import_encoding encoding = import_encoding::GUESSED,
                    std::vector<std::uint32_t>* given = nullptr,
                    std::vector<std::string>* warnings = nullptr);

// The most faults of a refused import written out one a line; the rest are
// counted.
inline constexpr std::size_t IMPORT_FAULTS_SHOWN = 20;

// The faults of a refused import of `input` as they are told: the first
// IMPORT_FAULTS_SHOWN one a line, then "... and N more faults in M rows
// (nothing was changed)".  This function can't fail, but for memory.
std::vector<std::string> import_fault_lines(const std::vector<std::string>& faults, const char* input);

// Whether an import of `taken` records over `held` would remove more than
// half of them, which a table filtered before its export does unseen: such
// an import replaces the records only when the user says so again.  This
// function can't fail.
inline bool import_removes_most(long held, long taken)
{
    return held > 0 && (held - taken) * 2 > held;
}

// The form `import` reads `text`, from `input`, in: by `format` when it
// names one of TABLE_FORMS, else by the input's extension (.csv, .tsv,
// .json, in any case), else JSON when its first byte but white space
// (after a byte-order mark) is '[', TSV when its first line holds a tab,
// else CSV.  This function can't fail.
import_format import_format_of(const std::string& format, const char* input, const std::string& text);
