/*
 * Turns a linked list of records into a text table in two passes. Each record role from roles_of
 * becomes a row of six finished cells, then the widest cell of each column is measured over header
 * and rows, and only then is anything written. The small helpers each build one cell's text, so
 * table_row can be used without printing.
 */
#include "services/list.h"

#include <algorithm>
#include <string>
#include <vector>

#include "blocks/fields.h"
#include "blocks/relation.h"
#include "blocks/rules.h"
#include "blocks/tracks.h"
#include "datafile/line_format.h"
#include "datafile/line_scan.h"
#include "datafile/usual_line.h"
#include "services/common.h"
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

// Signal 1 at speed 60 with direction 0 gives "CTC 60 mph": the direction is left out only for
// that pair. Any other signal or direction appends it after a comma.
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
    // Keeps the cell from being empty, and makes words[0] below valid.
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
    // Starts at TRACK_CROSS, so tracks numbered below it are never listed here.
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
    // A negative side marks the record itself; otherwise the row is a part, and the two leading
    // blanks indent it.
    std::string name =
        role.side < 0 ? shown_latin1(r->name) : std::string("  ") + side_name(role.side) + " part";
    return {
        name,          std::string(length, size), shown_latin1(r->unit), through_track(r), adjoining_sides(r),
        side_tracks(r)};
}

// Writes `cells` padded to `widths`; the length column is right-aligned,
// the last column not padded.
static void write_row(std::FILE* out, const row& cells, const std::vector<std::size_t>& widths)
{
    std::string line;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        // The subtraction is unsigned, so widths[i] must be at least the cell's character count;
        // write_block_table ensures this by measuring the same rows. Width 6 and cell "AB" give
        // four blanks.
        std::string pad(widths[i] - utf8_characters(cells[i]), ' ');
        bool last = i + 1 == cells.size();
        line += i == 1 ? pad + cells[i] : cells[i] + (last ? "" : pad);
        line += last ? "" : "  ";
    }
    std::fputs(line.c_str(), out);
    std::fputc('\n', out);
}

void write_block_table(std::FILE* out, const block* first, bool bold)
{
    std::vector<row> rows = {table_header()};
    for (const record_role& role : roles_of(first)) {
        rows.push_back(table_row(role));
    }
    std::vector<std::size_t> widths(rows[0].size(), 0);
    for (const row& r : rows) {
        for (std::size_t i = 0; i < r.size(); ++i) {
            // Counts characters, not bytes: a Latin-1 letter above 127 takes two bytes in UTF-8
            // but one column.
            widths[i] = std::max(widths[i], utf8_characters(r[i]));
        }
    }
    // The escape codes go around the finished row, so they never enter the width count.
    if (bold) {
        std::fputs("\x1b[1m", out);
    }
    write_row(out, rows[0], widths);
    if (bold) {
        std::fputs("\x1b[0m", out);
    }
    for (std::size_t i = 1; i < rows.size(); ++i) {
        write_row(out, rows[i], widths);
    }
}
