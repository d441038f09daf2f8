#include "services/list.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "blocks/fields.h"
#include "blocks/relation.h"
#include "blocks/rules.h"
#include "blocks/tracks.h"
#include "datafile/line_format.h"
#include "datafile/line_scan.h"
#include "datafile/usual_line.h"
#include "platform/parallel_format.h"
#include "platform/work_pieces.h"
#include "services/common.h"
#include "text/latin1.h"

// Appends `number`'s decimal digits.
static void append_number(std::string* out, int number)
{
    char digits[16];
    out->append(digits, std::to_chars(digits, digits + sizeof digits, number).ptr);
}

// A direction's words on `track`, or its code for one the rules have no words for.
static void append_direction(std::string* out, int track, int direction)
{
    const char* words = direction_words(track, direction);
    if (words != nullptr) {
        *out += words;
        return;
    }
    *out += "direction ";
    append_number(out, direction);
}

static void append_through_track(std::string* out, const block* r)
{
    if (r->through_signal == 1 || r->through_signal == 0) {
        *out += r->through_signal == 1 ? "CTC" : "ABS";
    } else {
        *out += "signal ";
        append_number(out, r->through_signal);
    }
    *out += ' ';
    append_number(out, r->through_speed);
    *out += " mph";
    if (r->through_signal != 1 || r->through_direction != 0) {
        *out += ", ";
        append_direction(out, 0, r->through_direction);
    }
}

// Appends the words `word(k)` of the k from `from` below `to` that
// `wanted(k)` picks, between blanks, or "-" for none.
template <typename Wanted, typename Word>
static void append_words_or_dash(std::string* out, int from, int to, Wanted wanted, Word word)
{
    std::size_t before = out->size();
    for (int k = from; k < to; ++k) {
        if (!wanted(k)) {
            continue;
        }
        if (out->size() != before) {
            *out += ' ';
        }
        *out += word(k);
    }
    if (out->size() == before) {
        *out += '-';
    }
}

// The side tracks' short names, made once: every row names them.
static const char* short_track_name(int track)
{
    static const std::vector<std::string> names = [] {
        std::vector<std::string> made;
        made.reserve(TRACK_COUNT);
        for (int k = 0; k < TRACK_COUNT; ++k) {
            made.push_back(track_short_name(k));
        }
        return made;
    }();
    return names[static_cast<std::size_t>(track)].c_str();
}

// A row's cells are kept one after the other, each after two bytes: its
// length in bytes and its width in characters.  No cell is longer than a
// few dozen bytes (a name of 11 characters takes 22 at most).
static constexpr std::size_t cell_head = 2;

// Makes room for the head of the cell about to be appended to `cells`;
// returns where its text begins.
static std::size_t begin_cell(std::string* cells)
{
    cells->append(cell_head, '\0');
    return cells->size();
}

// Fills in the head of the cell whose text began at `from`: one of names
// or units from the file (`shown`) is counted in characters; the program's
// own words and numbers are ASCII, a character a byte.
static void end_cell(std::string* cells, std::size_t from, bool shown = false)
{
    std::string_view cell(cells->data() + from, cells->size() - from);
    (*cells)[from - cell_head] = static_cast<char>(cell.size());
    (*cells)[from - cell_head + 1] = static_cast<char>(shown ? utf8_characters(cell) : cell.size());
}

// The cell at `at` in `cells`: its text, its width, and where the next begins.
struct kept_cell {
    std::string_view text;
    std::size_t width;
    std::size_t next;
};

static kept_cell cell_at(const std::string& cells, std::size_t at)
{
    auto bytes = static_cast<unsigned char>(cells[at]);
    auto width = static_cast<unsigned char>(cells[at + 1]);
    return {std::string_view(cells.data() + at + cell_head, bytes), width, at + cell_head + bytes};
}

// Appends the cells of the row of `role` to `cells`, each after its head.
static void append_row_cells(std::string* cells, const record_role& role)
{
    const block* r = role.record;
    std::size_t from = begin_cell(cells);
    if (role.side < 0) {
        append_shown_latin1(cells, r->name);
    } else {
        *cells += "  ";
        *cells += side_name(role.side);
        *cells += " part";
    }
    end_cell(cells, from, true);
    from = begin_cell(cells);
    char length[64];
    cells->append(length, format_length(r->length, length));
    end_cell(cells, from);
    from = begin_cell(cells);
    append_shown_latin1(cells, r->unit);
    end_cell(cells, from, true);
    from = begin_cell(cells);
    append_through_track(cells, r);
    end_cell(cells, from);
    from = begin_cell(cells);
    auto adjoins = [r](int side) { return side_flag(r, side) != 0; };
    append_words_or_dash(cells, 0, SIDE_COUNT, adjoins, side_name);
    end_cell(cells, from);
    from = begin_cell(cells);
    auto exists = [r](int track) { return track_exists(r, track); };
    append_words_or_dash(cells, TRACK_CROSS, TRACK_COUNT, exists, short_track_name);
    end_cell(cells, from);
}

std::vector<std::string> table_header()
{
    return {"NAME", "LENGTH", "UNIT", "THROUGH TRACK", "ADJOINS", "SIDE TRACKS"};
}

std::vector<std::string> table_row(const record_role& role)
{
    std::string cells;
    append_row_cells(&cells, role);
    std::vector<std::string> row;
    for (std::size_t at = 0; at < cells.size();) {
        kept_cell cell = cell_at(cells, at);
        row.emplace_back(cell.text);
        at = cell.next;
    }
    return row;
}

// Rows of a table: every cell after its head, row after row, and the
// widest cell of each column so far.
struct table_text {
    std::string cells;
    std::vector<std::size_t> widths;
};

// Widens the table's columns to the cells of the row that begins at `from`.
static void widen_to_row(table_text* table, std::size_t from)
{
    for (std::size_t column = 0; from < table->cells.size(); ++column) {
        kept_cell cell = cell_at(table->cells, from);
        table->widths[column] = std::max(table->widths[column], cell.width);
        from = cell.next;
    }
}

static void add_row(table_text* table, const record_role& role)
{
    std::size_t from = table->cells.size();
    append_row_cells(&table->cells, role);
    widen_to_row(table, from);
}

static void add_header(table_text* table)
{
    for (const std::string& cell : table_header()) {
        std::size_t from = begin_cell(&table->cells);
        table->cells += cell;
        end_cell(&table->cells, from);
    }
    widen_to_row(table, 0);
}

// Appends the row of cells that begins at `*at` in `cells`, padded to
// `widths` (the length column right-aligned, the last column not padded),
// and moves `*at` past it: the line's blanks first, then each cell into its
// place.
static void put_row(std::string* line, const table_text& table, std::size_t* at)
{
    std::size_t columns = table.widths.size();
    std::size_t bytes = 1; // the line feed
    std::size_t from = *at;
    for (std::size_t i = 0; i < columns; ++i) {
        kept_cell cell = cell_at(table.cells, from);
        bytes += cell.text.size() + (i + 1 < columns ? table.widths[i] - cell.width + 2 : 0);
        from = cell.next;
    }
    std::size_t place = line->size();
    line->resize(place + bytes, ' ');
    char* text = line->data() + place;
    for (std::size_t i = 0; i < columns; ++i) {
        kept_cell cell = cell_at(table.cells, *at);
        std::size_t pad = table.widths[i] - cell.width;
        std::memcpy(text + (i == 1 ? pad : 0), cell.text.data(), cell.text.size());
        text += i + 1 < columns ? pad + cell.text.size() + 2 : 0;
        *at = cell.next;
    }
    line->back() = '\n';
}

bool write_block_table(const block* first, bool bold, const text_sink& sink)
{
    std::vector<record_role> roles = roles_of(first);
    // The widest cell of every column, piece by piece on the helpers.  The cells are made again as
    // their rows are written: holding a table's cells took longer than making them twice.
    const table_text empty{"", std::vector<std::size_t>(table_header().size(), 0)};
    std::size_t pieces = pieces_of(roles.size());
    std::vector<std::vector<std::size_t>> widths(pieces);
    work_pieces(pieces, [&](std::size_t k) {
        table_text part = empty;
        for (std::size_t i = piece_begin(k); i < piece_end(k, roles.size()); ++i) {
            part.cells.clear();
            add_row(&part, roles[i]);
        }
        widths[k] = std::move(part.widths);
    });
    table_text head = empty;
    add_header(&head);
    for (const std::vector<std::size_t>& part : widths) {
        for (std::size_t i = 0; i < head.widths.size(); ++i) {
            head.widths[i] = std::max(head.widths[i], part[i]);
        }
    }
    std::string top = bold ? "\x1b[1m" : "";
    std::size_t at = 0;
    put_row(&top, head, &at);
    top += bold ? "\x1b[0m" : "";
    if (!sink(top)) {
        return false;
    }
    return format_pieces(
        pieces,
        [&](std::size_t k, std::string text) {
            table_text row{"", head.widths};
            for (std::size_t i = piece_begin(k); i < piece_end(k, roles.size()); ++i) {
                row.cells.clear();
                append_row_cells(&row.cells, roles[i]);
                std::size_t from = 0;
                put_row(&text, row, &from);
            }
            return text;
        },
        sink);
}
