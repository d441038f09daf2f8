#include "drawing/labelled_drawing.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "blocks/relation.h"
#include "datafile/line_format.h"
#include "diagram/geometry.h"
#include "text/convert.h"
#include "text/markup.h"

static constexpr double margin = 60.0;

static constexpr double gap = 5.0;  // between records that meet
static constexpr double tick = 9.0; // half the length of the tick at a through track's end

std::string track_label(bool through, int signal, int speed, int direction)
{
    std::string text = std::string(signal == 1 ? "CTC " : "ABS ") + std::to_string(speed);
    if (signal == 1) {
        return text;
    }
    static const char* const along[4] = {"", " \xe2\x86\x92", " \xe2\x86\x90", " \xe2\x86\x94"};
    static const char* const across[4] = {"", " \xe2\x86\x93", " \xe2\x86\x91", " \xe2\x86\x95"};
    if (direction >= 1 && direction <= 3) {
        text += through ? along[direction] : across[direction];
    }
    return text;
}

static double x_of(int column)
{
    return margin + column * DRAWING_SCALE;
}

static double y_of(int row)
{
    return margin + row * DRAWING_SCALE;
}

// Moves the end (x, y) of a segment towards its other end by `by`.
static void shorten(double* x, double* y, double other_x, double other_y, double by)
{
    double dx = other_x - *x;
    double dy = other_y - *y;
    double length = std::sqrt(dx * dx + dy * dy);
    if (length > 2 * by) {
        *x += dx / length * by;
        *y += dy / length * by;
    }
}

// A track's line as drawn: short of both its ends, so that where records
// meet (a part's through track and its block's, their turnouts at a
// corner, side tracks at their tips) each stays a segment of its own.
static drawing_line line_of(const track_line& t)
{
    drawing_line d{x_of(t.column1), y_of(t.row1), x_of(t.column2), y_of(t.row2)};
    double x1 = d.x1;
    double y1 = d.y1;
    shorten(&d.x2, &d.y2, x1, y1, gap);
    shorten(&d.x1, &d.y1, d.x2, d.y2, gap);
    return d;
}

bool line_meets_box(const drawing_line& line, double x, double y, double width, double height, double room)
{
    double left = x - room;
    double right = x + width + room;
    double top = y - room;
    double bottom = y + height + room;
    // Liang-Barsky: clip the segment to the box; it meets it when anything is left.
    double t0 = 0.0;
    double t1 = 1.0;
    double dx = line.x2 - line.x1;
    double dy = line.y2 - line.y1;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {line.x1 - left, right - line.x1, line.y1 - top, bottom - line.y1};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0.0) {
            if (q[i] < 0.0) {
                return false;
            }
            continue;
        }
        double t = q[i] / p[i];
        if (p[i] < 0.0) {
            t0 = std::max(t0, t);
        } else {
            t1 = std::min(t1, t);
        }
        if (t0 > t1) {
            return false;
        }
    }
    return true;
}

static bool boxes_meet(const drawing_label& a, double x, double y, double width, double height, double room)
{
    return x < a.x + a.width + room && a.x < x + width + room && y < a.y + a.height + room &&
           a.y < y + height + room;
}

// The number of characters a UTF-8 text shows.
static std::size_t shown_width(const std::string& text)
{
    std::size_t count = 0;
    for (char c : text) {
        count += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    }
    return count;
}

// Places `text` as near (`x`, `y`) as it can stand clear of every line and
// label, searching rings of candidate places outwards.
static void place(labelled_drawing* drawing, const std::string& text, double x, double y,
                  drawing_label::kind what)
{
    double width = static_cast<double>(shown_width(text)) * LABEL_SIZE * 0.6;
    double height = LABEL_SIZE;
    for (double radius = 0.0; radius < 400.0; radius += 6.0) {
        int steps = radius == 0.0 ? 1 : 24;
        for (int step = 0; step < steps; ++step) {
            double angle = 6.283185307179586 * step / steps;
            double left = x + radius * std::cos(angle) - width / 2;
            double top = y + radius * std::sin(angle) - height / 2;
            if (left < 4 || top < 4 || left + width > drawing->width - 4 ||
                top + height > drawing->height - 4) {
                continue;
            }
            bool clear =
                std::none_of(drawing->lines.begin(), drawing->lines.end(), [&](const drawing_line& l) {
                    return line_meets_box(l, left, top, width, height, 3.0);
                });
            clear = clear &&
                    std::none_of(drawing->labels.begin(), drawing->labels.end(), [&](const drawing_label& l) {
                        return boxes_meet(l, left, top, width, height, 2.0);
                    });
            if (clear) {
                drawing->labels.push_back({text, left, top, width, height, what});
                return;
            }
        }
    }
    drawing->labels.push_back(
        {text, x - width / 2, y - height / 2, width, height, what}); // never reached on a layout
}

static std::string length_text(const block* record)
{
    char text[64];
    return {text, format_length(record->length, text)};
}

labelled_drawing draw_labelled(const block* found)
{
    placed_record placed[5];
    int count = diagram_placements(found, placed);
    return draw_labelled_placed(placed, count);
}

labelled_drawing draw_labelled_placed(const placed_record* given, int count)
{
    labelled_drawing drawing;
    drawing.name = given[0].record->name;
    drawing.width = 2 * margin + 300 * DRAWING_SCALE;
    drawing.height = 2 * margin + 160 * DRAWING_SCALE;
    placed_record placed[5];
    std::copy(given, given + count, placed);
    // The whole picture moves up so that its top, row 35, stands at the margin.
    for (int i = 0; i < count; ++i) {
        placed[i].row -= 35;
    }
    std::vector<std::pair<track_line, const block*>> tracks;
    for (int i = 0; i < count; ++i) {
        track_line lines[TRACK_COUNT];
        int made = record_lines(placed[i].record, placed[i].row, placed[i].column, lines);
        for (int k = 0; k < made; ++k) {
            drawing.lines.push_back(line_of(lines[k]));
            tracks.emplace_back(lines[k], placed[i].record);
        }
        // A tick at each end of the through track: where one record ends and the next begins.
        double y = y_of(placed[i].row);
        for (int column : {placed[i].column, placed[i].column + 100}) {
            double x = x_of(column) + (column == placed[i].column ? gap : -gap);
            drawing.lines.push_back({x, y - tick, x, y + tick});
        }
    }
    // The records' own labels first, by their through tracks; then every track's, at its middle.
    for (int i = 0; i < count; ++i) {
        const block* r = placed[i].record;
        std::string name = shown_latin1(r->name);
        std::string text = placed[i].side < 0 ? name + " " + length_text(r) + " " + shown_latin1(r->unit)
                                              : std::string(side_name(placed[i].side)) + " part " +
                                                    length_text(r) + " " + shown_latin1(r->unit);
        place(&drawing, text, x_of(placed[i].column + 50), y_of(placed[i].row) + 40, drawing_label::RECORD);
    }
    for (const auto& [t, record] : tracks) {
        side_track values = track_of(record, t.kind);
        double x = (x_of(t.column1) + x_of(t.column2)) / 2;
        double y = (y_of(t.row1) + y_of(t.row2)) / 2;
        place(&drawing, track_label(t.kind == TRACK_THROUGH, values.signal, values.speed, values.direction),
              x, y, drawing_label::TRACK);
    }
    return drawing;
}

static std::string number(double value)
{
    return fixed_text(value, 1);
}

std::string labelled_svg(const labelled_drawing& drawing)
{
    std::string title = markup_of_record_text(drawing.name.c_str());
    std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 " + number(drawing.width) +
                      " " + number(drawing.height) + "\" width=\"170mm\" height=\"" +
                      number(170.0 * drawing.height / drawing.width) + "mm\">\n<title>Block " + title +
                      "</title>\n<rect x=\"0\" y=\"0\" width=\"" + number(drawing.width) + "\" height=\"" +
                      number(drawing.height) +
                      "\" fill=\"white\"/>\n"
                      "<g stroke=\"black\" stroke-width=\"3\" stroke-linecap=\"round\">\n";
    for (const drawing_line& l : drawing.lines) {
        svg += "<line x1=\"" + number(l.x1) + "\" y1=\"" + number(l.y1) + "\" x2=\"" + number(l.x2) +
               "\" y2=\"" + number(l.y2) + "\"/>\n";
    }
    svg += "</g>\n<g font-family=\"monospace\" font-size=\"" + number(LABEL_SIZE) + "\" fill=\"black\">\n";
    for (const drawing_label& label : drawing.labels) {
        std::string weight = label.what == drawing_label::RECORD ? " font-weight=\"bold\"" : "";
        svg += "<text x=\"" + number(label.x) + "\" y=\"" + number(label.y + label.height * 0.8) + "\"" +
               weight + ">" + markup_escaped(label.text) + "</text>\n";
    }
    svg += "</g>\n</svg>\n";
    return svg;
}
