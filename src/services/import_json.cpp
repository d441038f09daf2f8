// The rows of a JSON array of objects, read event by event, so that memory
// holds one row's cells at a time beside the records; a large array in
// pieces on every processor, its rows put together in order.
#include <algorithm>
#include <cmath>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/process.h"
#include "platform/work_pieces.h"
#include "services/import_fields.h"
#include "services/json_pieces.h"
#include "text/convert.h"
#include "text/latin1.h"

using json = nlohmann::json;

namespace {

// Where the reader stands in the document.
struct json_rows {
    import_rows* rows;
    int depth;       // 1 inside the array, 2 inside a row's object
    long row;        // the number of the element read last
    int skipped;     // how deep inside a value that is no cell
    int column;      // the column of the key read last, or -1
    std::string key; // that key as written
    bool row_sound;
    std::vector<import_cell> cells;
    std::vector<bool> seen;
    bool stopped; // the input as a whole is refused
};

} // namespace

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

static bool refuse_whole(json_rows* r, const char* what)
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

static void take_cell(json_rows* r, const std::string& text, bool is_string)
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
    r->cells.push_back({r->column, text_column ? bytes : text});
}

// A text or number; `cell` false for one that can be no cell's value.
static bool on_value(json_rows* r, const std::string& text, bool is_string, bool cell = true)
{
    if (r->depth == 0) {
        return refuse_whole(r, "is not an array of objects");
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

static bool on_start(json_rows* r, bool object)
{
    if (r->depth == 0 && !object) {
        r->depth = 1;
        return true;
    }
    if (r->depth == 0) {
        return refuse_whole(r, "is not an array of objects");
    }
    if (r->depth == 1 && r->skipped == 0 && object) {
        ++r->row;
        r->depth = 2;
        r->row_sound = true;
        r->cells.clear();
        r->seen.assign(IMPORT_COLUMN_COUNT, false);
        return true;
    }
    on_value(r, "", false, false);
    ++r->skipped;
    return true;
}

static bool on_key(json_rows* r, const std::string& name)
{
    if (!at_cell(r)) {
        return true;
    }
    r->key = name;
    r->column = import_column_of(name);
    if (r->column < 0) {
        row_fault(r, name, unknown_column(name));
    } else if (r->seen[static_cast<std::size_t>(r->column)]) {
        row_fault(r, name, "is named twice");
        r->column = -1;
    } else {
        r->seen[static_cast<std::size_t>(r->column)] = true;
    }
    return true;
}

static bool on_end(json_rows* r, bool object)
{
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

namespace {

// The handler nlohmann-json's event parser calls: the names are the
// library's, each passing its event on.
struct json_handler {
    json_rows* r;
    bool null()
    {
        return on_value(r, "", false, false);
    }
    bool boolean(bool)
    {
        return on_value(r, "", false, false);
    }
    bool number_integer(json::number_integer_t v)
    {
        return on_value(r, std::to_string(v), false);
    }
    bool number_unsigned(json::number_unsigned_t v)
    {
        return on_value(r, std::to_string(v), false);
    }
    bool number_float(json::number_float_t v, const json::string_t& written)
    {
        // The two decimals the file holds, read as the file's own text would be.
        return on_value(r, r->column == 1 && std::isfinite(v) ? fixed_text(v, 2) : written, false);
    }
    bool string(json::string_t& text)
    {
        return on_value(r, text, true);
    }
    bool binary(json::binary_t&)
    {
        return on_value(r, "", false, false);
    }
    bool start_object(std::size_t)
    {
        return on_start(r, true);
    }
    bool key(json::string_t& name)
    {
        return on_key(r, name);
    }
    bool end_object()
    {
        return on_end(r, true);
    }
    bool start_array(std::size_t)
    {
        return on_start(r, false);
    }
    bool end_array()
    {
        return on_end(r, false);
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&)
    {
        return refuse_whole(r, "is not valid JSON");
    }
};

} // namespace

// Reads the array `text` into `rows`, its first element numbered
// `first_row`.  Returns false when the input as a whole is refused.
static bool read_array(const std::string& text, long first_row, import_rows* rows)
{
    json_rows reader{rows, 0, first_row - 1, 0, -1, "", true, {}, {}, false};
    json_handler handler{&reader};
    json::sax_parse(text, &handler);
    return !reader.stopped;
}

// Pieces of a megabyte: many to share among the helpers, each large beside
// what starting it costs.
static constexpr std::size_t JSON_PIECE_BYTES = std::size_t{1} << 20;

// Reads the pieces of `text` apart, several at once, and puts their rows
// together in order.  Returns false, `rows` untouched, when a piece is
// refused as a whole, which only a read of the whole can say as it is.
static bool read_pieces(const std::string& text, const std::vector<json_piece>& pieces, import_rows* rows)
{
    std::vector<import_rows> read(pieces.size(),
                                  import_rows{rows->reading, {rows->faults.input, {}, {}}, {}});
    std::vector<char> whole(pieces.size(), 0);
    work_pieces(pieces.size(), [&](std::size_t k) {
        const json_piece& piece = pieces[k];
        std::string array = "[";
        array.append(text, piece.begin, piece.end - piece.begin);
        array += ']';
        whole[k] = read_array(array, piece.first_element, &read[k]) ? 1 : 0;
    });
    if (std::find(whole.begin(), whole.end(), 0) != whole.end()) {
        return false;
    }
    std::size_t records = rows->records.size();
    for (const import_rows& piece : read) {
        records += piece.records.size();
    }
    rows->records.reserve(records);
    for (import_rows& piece : read) {
        std::move(piece.faults.said.begin(), piece.faults.said.end(), std::back_inserter(rows->faults.said));
        std::move(piece.faults.warned.begin(), piece.faults.warned.end(),
                  std::back_inserter(rows->faults.warned));
        std::move(piece.records.begin(), piece.records.end(), std::back_inserter(rows->records));
    }
    return true;
}

bool read_json_rows(const std::string& text, import_rows* rows)
{
    // On one processor the cut would only cost: the pieces are read one after another all the same.
    std::vector<json_piece> pieces =
        process_processors() > 1 ? json_pieces(text, JSON_PIECE_BYTES) : std::vector<json_piece>{};
    if (!pieces.empty() && read_pieces(text, pieces, rows)) {
        return true;
    }
    return read_array(text, 1, rows);
}
