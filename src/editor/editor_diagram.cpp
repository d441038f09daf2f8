/*
 * Draws a block and its parts as a grid of braille cell masks. The mapping from diagram
 * coordinates to dots comes from the extent of a block with every part, so the scale depends on
 * the pane's size alone. draw_pane draws each record into a scratch frame, merges it into the
 * whole picture while noting the dots that records share, and clears the surroundings of those
 * dots. It then reads the picture back cell by cell, with a second frame of the marked record
 * deciding which cells are marked.
 */
#include "editor/editor_diagram.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

#include "diagram/diagram.h"
#include "diagram/geometry.h"
#include "picture/picture.h"

namespace {

// The part of the diagram's coordinates that its records take.
struct bounds {
    int top, left, bottom, right;
};

// How the diagram's coordinates map onto the pane's dots.
struct mapping {
    // A coordinate lands on dot offset + scale * coordinate; the offsets hold both the centring
    // margin and the shift of the extent's top left corner.
    double scale;
    double row_offset;
    double column_offset;
};

} // namespace

// The extent every block with all four parts takes, so that a block is
// drawn at one size whichever parts it has, and moving the cursor does not
// make the picture jump.
static bounds full_bounds()
{
    // Built once, with every track and part flag switched on, so that the extent leaves none of
    // them out.
    static const block whole = [] {
        block b{};
        for (side_track* t :
             {&b.cross, &b.left_to_top, &b.right_to_top, &b.left_to_bottom, &b.right_to_bottom}) {
            t->exists = 1;
        }
        for (std::int16_t* flag : {&b.left_part, &b.right_part, &b.top_part, &b.bottom_part}) {
            *flag = 1;
        }
        return b;
    }();
    // The same full record stands for the block and for each of its four parts, which makes up to
    // five placements.
    const block* const parts[4] = {&whole, &whole, &whole, &whole};
    placed_record placed[5];
    int count = placements_with_parts(&whole, parts, placed);
    // The extent starts inside out, top at the last row and bottom at 0, so that the first line
    // drawn replaces all four sides.
    bounds b{SCREEN_ROWS, SCREEN_COLUMNS, 0, 0};
    for (int i = 0; i < count; ++i) {
        track_line lines[TRACK_COUNT];
        int made = record_lines(&whole, placed[i].row, placed[i].column, lines);
        for (int k = 0; k < made; ++k) {
            b.top = std::min({b.top, lines[k].row1, lines[k].row2});
            b.bottom = std::max({b.bottom, lines[k].row1, lines[k].row2});
            b.left = std::min({b.left, lines[k].column1, lines[k].column2});
            b.right = std::max({b.right, lines[k].column1, lines[k].column2});
        }
    }
    return b;
}

static int clamp_rows(int rows)
{
    return std::clamp(rows, 0, PANE_MOST_ROWS);
}

static int clamp_columns(int columns)
{
    return std::clamp(columns, 0, PANE_MOST_COLUMNS);
}

double pane_scale(int rows, int columns)
{
    bounds b = full_bounds();
    // A braille cell is two dots wide and four high, and n dots span n - 1 steps: 80 columns give
    // 159 and 24 rows give 95.
    double dots_wide = 2.0 * clamp_columns(columns) - 1;
    double dots_high = 4.0 * clamp_rows(rows) - 1;
    // The smaller ratio lets the extent fit both ways. A pane without rows or columns has -1
    // steps, which the 0.0 turns into a scale of 0.
    return std::max(0.0, std::min(dots_wide / (b.right - b.left), dots_high / (b.bottom - b.top)));
}

static mapping mapping_of(int rows, int columns)
{
    bounds b = full_bounds();
    double scale = pane_scale(rows, columns);
    double spare_rows = 4.0 * clamp_rows(rows) - 1 - scale * (b.bottom - b.top);
    double spare_columns = 2.0 * clamp_columns(columns) - 1 - scale * (b.right - b.left);
    // Half the spare dots go before the picture, which centres it. With top 10, scale 2 and 6
    // spare rows the offset is 3 - 20 = -17, so row 10 lands on dot 3.
    return {scale, spare_rows / 2 - scale * b.top, spare_columns / 2 - scale * b.left};
}

static std::int16_t dot(double at)
{
    return static_cast<std::int16_t>(std::lround(at));
}

// Draws the tracks of one placed record (of `only` alone, unless it is -1)
// into `frame`, scaled.
static void draw_record(video_frame* frame, const placed_record& placed, const mapping& m, int only)
{
    track_line lines[TRACK_COUNT];
    int made = record_lines(placed.record, placed.row, placed.column, lines);
    for (int k = 0; k < made; ++k) {
        const track_line& t = lines[k];
        if (only >= 0 && t.kind != only) {
            continue;
        }
        draw_line_into(frame, dot(m.row_offset + m.scale * t.row1),
                       dot(m.column_offset + m.scale * t.column1), dot(m.row_offset + m.scale * t.row2),
                       dot(m.column_offset + m.scale * t.column2), 1);
    }
}

// Clears the dots around each dot two records share, so that the records
// stand apart where they meet.
// The place of pixel `row`, `column` in a list of every pixel of the picture.
static std::size_t pixel_at(int row, int column)
{
    // Rows follow one another, so pixel_at(SCREEN_ROWS, 0) is also the number of pixels, as
    // draw_pane uses it to size its list.
    return static_cast<std::size_t>(row) * SCREEN_COLUMNS + static_cast<std::size_t>(column);
}

static void part_where_they_meet(video_frame* frame, const std::vector<std::uint8_t>& shared)
{
    for (int r = 0; r < SCREEN_ROWS; ++r) {
        for (int c = 0; c < SCREEN_COLUMNS; ++c) {
            // `shared` isn't changed while dots are cleared, so one gap can't hide the next shared
            // dot from the search.
            if (shared[pixel_at(r, c)] == 0) {
                continue;
            }
            for (int dr = -1; dr <= 1; ++dr) {
                for (int dc = -1; dc <= 1; ++dc) {
                    // A shared dot on the picture's edge has neighbours outside the frame, which
                    // must not be written.
                    if (r + dr >= 0 && r + dr < SCREEN_ROWS && c + dc >= 0 && c + dc < SCREEN_COLUMNS) {
                        frame->pixels[r + dr][c + dc] = 0;
                    }
                }
            }
        }
    }
}

pane_picture draw_pane(const block* owner, const block* marked, int marked_track, int rows, int columns)
{
    pane_picture pane{clamp_rows(rows), clamp_columns(columns), {}, {}, 0.0};
    auto cells = static_cast<std::size_t>(pane.rows) * static_cast<std::size_t>(pane.columns);
    pane.masks.assign(cells, 0);
    pane.marked.assign(cells, false);
    // Without a block or cells the pane stays blank with a scale of 0, but its lists already have
    // the right size for pane_cell.
    if (owner == nullptr || cells == 0) {
        return pane;
    }
    mapping m = mapping_of(pane.rows, pane.columns);
    pane.scale = m.scale;
    placed_record placed[5];
    int count = diagram_placements(owner, placed);
    // make_unique sets the frames to zero, so `whole` and `mark` start without dots; `one` is
    // emptied again for each record.
    auto whole = std::make_unique<video_frame>();
    auto mark = std::make_unique<video_frame>();
    auto one = std::make_unique<video_frame>();
    std::vector<std::uint8_t> shared(pixel_at(SCREEN_ROWS, 0), 0);
    for (int i = 0; i < count; ++i) {
        *one = video_frame{};
        draw_record(one.get(), placed[i], m, -1);
        for (int r = 0; r < SCREEN_ROWS; ++r) {
            for (int c = 0; c < SCREEN_COLUMNS; ++c) {
                if (one->pixels[r][c] != 0) {
                    // This must come before the dot is set below: it reads whether an earlier
                    // record drew the dot. The other way round, every dot would count as shared.
                    shared[pixel_at(r, c)] |= whole->pixels[r][c];
                    whole->pixels[r][c] = 1;
                }
            }
        }
        // Records are compared by address, so `marked` must point to the very record placed, not
        // to a copy.
        if (placed[i].record == marked) {
            draw_record(mark.get(), placed[i], m, marked_track);
        }
    }
    part_where_they_meet(whole.get(), shared);
    for (int r = 0; r < pane.rows; ++r) {
        for (int c = 0; c < pane.columns; ++c) {
            std::size_t at = pane_cell(pane, r, c);
            pane.masks[at] = frame_cell_mask(whole.get(), r, c, 1);
            // The gaps are cut from `whole` and not from `mark`, so a cell that a gap emptied is
            // kept from being marked by the test of its mask.
            pane.marked[at] = pane.masks[at] != 0 && frame_cell_mask(mark.get(), r, c, 1) != 0;
        }
    }
    return pane;
}
