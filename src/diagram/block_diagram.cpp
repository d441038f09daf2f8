/*
 * Draws a block and its parts as straight lines, on the screen or into a caller's frame. The
 * geometry is worked out first: diagram_placements picks the records and their places,
 * record_lines turns each one into tracks, and draw_line or draw_line_into sets the pixels. Both
 * outputs go through the same geometry, so a changed coordinate reaches both.
 */
#include "diagram/diagram.h"

#include "diagram/geometry.h"

int draw_block(const block* record, std::int16_t row, std::int16_t column, std::int16_t colour)
{
    if (record == nullptr) {
        return 0;
    }
    track_line lines[TRACK_COUNT];
    int count = record_lines(record, row, column, lines);
    for (int i = 0; i < count; ++i) {
        const track_line& t = lines[i];
        draw_line(static_cast<std::int16_t>(t.row1), static_cast<std::int16_t>(t.column1),
                  static_cast<std::int16_t>(t.row2), static_cast<std::int16_t>(t.column2), colour);
    }
    return 1;
}

void draw_diagram(const block* found)
{
    placed_record placed[5];
    int count = diagram_placements(found, placed);
    for (int i = 0; i < count; ++i) {
        draw_block(placed[i].record, static_cast<std::int16_t>(placed[i].row),
                   static_cast<std::int16_t>(placed[i].column), 1);
    }
}

void draw_diagram_into(video_frame* frame, const block* found)
{
    *frame = video_frame{};
    placed_record placed[5];
    int count = diagram_placements(found, placed);
    for (int i = 0; i < count; ++i) {
        track_line lines[TRACK_COUNT];
        int made = record_lines(placed[i].record, placed[i].row, placed[i].column, lines);
        for (int k = 0; k < made; ++k) {
            // The geometry works in int and the line drawing in 16 bits. A diagram spans columns 0
            // to 300 and rows 35 to 185, so the casts lose nothing.
            const track_line& t = lines[k];
            draw_line_into(frame, static_cast<std::int16_t>(t.row1), static_cast<std::int16_t>(t.column1),
                           static_cast<std::int16_t>(t.row2), static_cast<std::int16_t>(t.column2), 1);
        }
    }
}
