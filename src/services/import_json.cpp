// The rows of a JSON array of objects, read event by event, so that memory
// holds one row's cells at a time beside the records; a large array in
// pieces on every processor, its rows put together in order.
#include <algorithm>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/process.h"
#include "platform/work_pieces.h"
#include "services/import_fields.h"
#include "services/json_pieces.h"
#include "services/json_plain_rows.h"
#include "services/json_row_events.h"

using json = nlohmann::json;

namespace {

// The handler nlohmann-json's event parser calls: the names are the
// library's, each passing its event on.
struct json_handler {
    json_rows* r;
    bool null()
    {
        return json_row_value(r, "", false, false);
    }
    bool boolean(bool)
    {
        return json_row_value(r, "", false, false);
    }
    bool number_integer(json::number_integer_t v)
    {
        return json_row_value(r, std::to_string(v), false);
    }
    bool number_unsigned(json::number_unsigned_t v)
    {
        return json_row_value(r, std::to_string(v), false);
    }
    bool number_float(json::number_float_t v, const json::string_t& written)
    {
        return json_row_real(r, v, written);
    }
    bool string(json::string_t& text)
    {
        return json_row_value(r, text, true);
    }
    bool binary(json::binary_t&)
    {
        return json_row_value(r, "", false, false);
    }
    bool start_object(std::size_t)
    {
        return json_row_start(r, true);
    }
    bool key(json::string_t& name)
    {
        return json_row_key(r, name);
    }
    bool end_object()
    {
        return json_row_end(r, true);
    }
    bool start_array(std::size_t)
    {
        return json_row_start(r, false);
    }
    bool end_array()
    {
        return json_row_end(r, false);
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&)
    {
        return json_rows_refuse(r, "is not valid JSON");
    }
};

} // namespace

// Reads the array `text` into `rows`, its first element numbered
// `first_row`.  Returns false when the input as a whole is refused.
static bool read_array(const std::string& text, long first_row, import_rows* rows)
{
    if (read_plain_json_rows(text, first_row, rows)) {
        return true;
    }
    json_rows reader = json_rows_before(rows, first_row);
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
