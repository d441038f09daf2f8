#include "services/list.h"

#include <algorithm>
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
#include "platform/work_pieces.h"
#include "services/common.h"
#include "services/parallel_format.h"
#include "text/latin1.h"

namespace {

using row = std::vector<std::string>;

} // namespace

// A direction's words on `track`, or its code for one the rules have no words for.
static std::string direction_text(int track, int direction)
{
    const char* words = direction_words(track, direction);
    return words != nullptr ? words : "direction " + std::to_string(direction);
}

static std::string through_track(const block* r)
{
    std::string text = r->through_signal == 1   ? "CTC"
                       : r->through_signal == 0 ? "ABS"
                                                : "signal " + std::to_string(r->through_signal);
    text += " " + std::to_string(r->through_speed) + " mph";
    if (r->through_signal != 1 || r->through_direction != 0) {
        text += ", " + direction_text(0, r->through_direction);
    }
    return text;
}

static std::string joined_or_dash(const std::vector<std::string>& words)
{
    if (words.empty()) {
        return "-";
    }
    std::string text = words[0];
    for (std::size_t i = 1; i < words.size(); ++i) {
        text += " " + words[i];
    }
    return text;
}

static std::string adjoining_sides(const block* r)
{
    std::vector<std::string> sides;
    for (int side = 0; side < SIDE_COUNT; ++side) {
        if (side_flag(r, side) != 0) {
            sides.emplace_back(side_name(side));
        }
    }
    return joined_or_dash(sides);
}

static std::string side_tracks(const block* r)
{
    std::vector<std::string> existing;
    for (int track = TRACK_CROSS; track < TRACK_COUNT; ++track) {
        if (track_exists(r, track)) {
            existing.push_back(track_short_name(track));
        }
    }
    return joined_or_dash(existing);
}

std::vector<std::string> table_header()
{
    return {"NAME", "LENGTH", "UNIT", "THROUGH TRACK", "ADJOINS", "SIDE TRACKS"};
}

std::vector<std::string> table_row(const record_role& role)
{
    const block* r = role.record;
    char length[64];
    std::size_t size = format_length(r->length, length);
    std::string name =
        role.side < 0 ? shown_latin1(r->name) : std::string("  ") + side_name(role.side) + " part";
    return {
        name,          std::string(length, size), shown_latin1(r->unit), through_track(r), adjoining_sides(r),
        side_tracks(r)};
}

// The rows of a table kept compactly: every cell followed by a NUL, row
// after row, and the widest cell of each column.
struct table_text {
    std::string cells;
    std::vector<std::size_t> widths;
};

static void add_row(table_text* table, const std::vector<std::string>& cells)
{
    for (std::size_t i = 0; i < cells.size(); ++i) {
        table->widths[i] = std::max(table->widths[i], utf8_characters(cells[i]));
        table->cells += cells[i];
        table->cells += '\0';
    }
}

// Appends the row of `columns` cells that begins at `*at` in `cells`,
// padded to `widths` (the length column right-aligned, the last column not
// padded), and moves `*at` past it.
static void put_row(std::string* line, const table_text& table, std::size_t* at)
{
    std::size_t columns = table.widths.size();
    for (std::size_t i = 0; i < columns; ++i) {
        std::size_t end = table.cells.find('\0', *at);
        std::string_view cell(table.cells.data() + *at, end - *at);
        *at = end + 1;
        std::size_t pad = table.widths[i] - utf8_characters(cell);
        bool last = i + 1 == columns;
        if (i == 1) {
            line->append(pad, ' ');
        }
        line->append(cell);
        if (!last) {
            line->append(i == 1 ? 0 : pad, ' ');
            *line += "  ";
        }
    }
    *line += '\n';
}

bool write_block_table(const block* first, bool bold, const text_sink& sink)
{
    std::vector<std::string> header = table_header();
    std::vector<record_role> roles = roles_of(first);
    // The cells of each piece of rows on the helpers, then the widest cell of every column.
    const table_text empty{"", std::vector<std::size_t>(header.size(), 0)};
    std::size_t pieces = pieces_of(roles.size());
    std::vector<table_text> parts(pieces, empty);
    work_pieces(pieces, [&](std::size_t k) {
        // Made apart and moved in at the end: neighbours in `parts` share a cache line.
        table_text part = empty;
        for (std::size_t i = piece_begin(k); i < piece_end(k, roles.size()); ++i) {
            add_row(&part, table_row(roles[i]));
        }
        parts[k] = std::move(part);
    });
    table_text head = empty;
    add_row(&head, header);
    for (const table_text& part : parts) {
        for (std::size_t i = 0; i < head.widths.size(); ++i) {
            head.widths[i] = std::max(head.widths[i], part.widths[i]);
        }
    }
    std::string top = bold ? "\x1b[1m" : "";
    std::size_t at = 0;
    put_row(&top, head, &at);
    top += bold ? "\x1b[0m" : "";
    if (!sink(top)) {
        return false;
    }
    // Each piece's rows formatted as its cells are let go, so that no second copy of the table is held.
    return format_pieces(
        pieces,
        [&](std::size_t k, std::string text) {
            table_text part = std::move(parts[k]);
            part.widths = head.widths;
            for (std::size_t from = 0; from < part.cells.size();) {
                put_row(&text, part, &from);
            }
            return text;
        },
        sink);
}
