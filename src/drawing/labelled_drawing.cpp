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

const char* direction_arrow(bool through, int direction)
{
    static const char* const along[4] = {"", "\xe2\x86\x92", "\xe2\x86\x90", "\xe2\x86\x94"};
    static const char* const across[4] = {"", "\xe2\x86\x93", "\xe2\x86\x91", "\xe2\x86\x95"};
    if (direction < 1 || direction > 3) {
        return "";
    }
    return through ? along[direction] : across[direction];
}

std::string track_label(bool through, int signal, int speed, int direction)
{
    std::string text = std::string(signal == 1 ? "CTC " : "ABS ") + std::to_string(speed);
    if (signal == 1 || direction < 1 || direction > 3) {
        return text;
    }
    return text + " " + direction_arrow(through, direction);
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

double line_box_distance(const drawing_line& line, double x, double y, double width, double height)
{
    if (line_meets_box(line, x, y, width, height, 0.0)) {
        return 0.0;
    }
    auto point_to_box = [&](double px, double py) {
        double dx = std::max({x - px, 0.0, px - (x + width)});
        double dy = std::max({y - py, 0.0, py - (y + height)});
        return std::sqrt(dx * dx + dy * dy);
    };
    auto point_to_line = [&](double px, double py) {
        double dx = line.x2 - line.x1;
        double dy = line.y2 - line.y1;
        double length = dx * dx + dy * dy;
        double t =
            length == 0.0 ? 0.0 : std::clamp(((px - line.x1) * dx + (py - line.y1) * dy) / length, 0.0, 1.0);
        double ex = line.x1 + t * dx - px;
        double ey = line.y1 + t * dy - py;
        return std::sqrt(ex * ex + ey * ey);
    };
    return std::min({point_to_box(line.x1, line.y1), point_to_box(line.x2, line.y2), point_to_line(x, y),
                     point_to_line(x + width, y), point_to_line(x, y + height),
                     point_to_line(x + width, y + height)});
}

// True when line `own` is nearer to the box than any other line by
// NEAREST_BY at least, so that the label cannot be read as another's.
static bool clearly_nearest(const labelled_drawing& drawing, int own, double x, double y, double width,
                            double height)
{
    double mine = line_box_distance(drawing.lines[static_cast<std::size_t>(own)], x, y, width, height);
    for (std::size_t i = 0; i < drawing.lines.size(); ++i) {
        if (static_cast<int>(i) != own &&
            line_box_distance(drawing.lines[i], x, y, width, height) < mine + NEAREST_BY) {
            return false;
        }
    }
    return true;
}

// Where on a track its label belongs: a third of the way along the through
// and the cross track, whose middles are the same point, so that their
// labels never reach for one place; the middle of a turnout.
static void anchor_of(const drawing_line& line, track_kind kind, double* x, double* y)
{
    double along = kind == TRACK_THROUGH || kind == TRACK_CROSS ? 1.0 / 3.0 : 0.5;
    *x = line.x1 + (line.x2 - line.x1) * along;
    *y = line.y1 + (line.y2 - line.y1) * along;
}

// The leader from the box's middle to (`tx`, `ty`) on its track, cut at the
// box's edge.
static drawing_line leader_of(double tx, double ty, const drawing_label& box)
{
    double cx = box.x + box.width / 2;
    double cy = box.y + box.height / 2;
    double dx = tx - cx;
    double dy = ty - cy;
    double scale = std::min(dx == 0.0 ? 1e9 : box.width / 2 / std::abs(dx),
                            dy == 0.0 ? 1e9 : box.height / 2 / std::abs(dy));
    scale = std::min(scale, 1.0);
    return {cx + dx * scale, cy + dy * scale, tx, ty};
}

// Places `text` as near (`x`, `y`) as it can stand clear of every line and
// label, searching rings of candidate places outwards; a track's label
// (`own` its line, (`x`, `y`) on it) where that track is clearly the
// nearest, else at the first clear place whose leader to (`x`, `y`)
// crosses no label.
static void place(labelled_drawing* drawing, const std::string& text, double x, double y,
                  drawing_label::kind what, int own = -1)
{
    double width = static_cast<double>(shown_width(text)) * LABEL_SIZE * 0.6;
    double height = LABEL_SIZE;
    bool found_clear = false;
    drawing_label first_clear{};
    bool found_any = false;
    drawing_label first_any{};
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
            auto meets = [&](const drawing_line& l) {
                return line_meets_box(l, left, top, width, height, 3.0);
            };
            bool clear = std::none_of(drawing->lines.begin(), drawing->lines.end(), meets) &&
                         std::none_of(drawing->leaders.begin(), drawing->leaders.end(), meets);
            clear = clear &&
                    std::none_of(drawing->labels.begin(), drawing->labels.end(), [&](const drawing_label& l) {
                        return boxes_meet(l, left, top, width, height, 2.0);
                    });
            if (!clear) {
                continue;
            }
            drawing_label label{text, left, top, width, height, what, own};
            if (own < 0 || clearly_nearest(*drawing, own, left, top, width, height)) {
                drawing->labels.push_back(label);
                return;
            }
            // A leader that would cross another label is no help.
            drawing_line leader = leader_of(x, y, label);
            bool leader_clear =
                std::none_of(drawing->labels.begin(), drawing->labels.end(), [&](const drawing_label& l) {
                    return line_meets_box(leader, l.x, l.y, l.width, l.height, 1.0);
                });
            if (!found_clear && leader_clear) {
                found_clear = true;
                first_clear = label;
            }
            if (!found_any) {
                found_any = true;
                first_any = label;
            }
        }
    }
    if (found_clear || found_any) {
        const drawing_label& chosen = found_clear ? first_clear : first_any;
        drawing->labels.push_back(chosen);
        drawing->leaders.push_back(leader_of(x, y, chosen));
        return;
    }
    drawing->labels.push_back(
        {text, x - width / 2, y - height / 2, width, height, what, own}); // never reached on a layout
}

// Cuts the drawing to what it holds, with a border of `border` units.
static void crop(labelled_drawing* drawing, double border)
{
    double left = drawing->width;
    double top = drawing->height;
    double right = 0.0;
    double bottom = 0.0;
    auto take = [&](double x, double y) {
        left = std::min(left, x);
        top = std::min(top, y);
        right = std::max(right, x);
        bottom = std::max(bottom, y);
    };
    for (const drawing_line& l : drawing->lines) {
        take(l.x1, l.y1);
        take(l.x2, l.y2);
    }
    for (const drawing_label& l : drawing->labels) {
        take(l.x, l.y);
        take(l.x + l.width, l.y + l.height);
    }
    double dx = border - left;
    double dy = border - top;
    for (std::vector<drawing_line>* lines : {&drawing->lines, &drawing->leaders}) {
        for (drawing_line& l : *lines) {
            l = {l.x1 + dx, l.y1 + dy, l.x2 + dx, l.y2 + dy};
        }
    }
    for (drawing_label& l : drawing->labels) {
        l.x += dx;
        l.y += dy;
    }
    drawing->width = right - left + 2 * border;
    drawing->height = bottom - top + 2 * border;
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
    struct placed_track {
        track_line track;
        const block* record;
        int line; // its index in drawing.lines
    };
    std::vector<placed_track> tracks;
    for (int i = 0; i < count; ++i) {
        track_line lines[TRACK_COUNT];
        int made = record_lines(placed[i].record, placed[i].row, placed[i].column, lines);
        for (int k = 0; k < made; ++k) {
            tracks.push_back({lines[k], placed[i].record, static_cast<int>(drawing.lines.size())});
            drawing.lines.push_back(line_of(lines[k]));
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
    for (const auto& [t, record, line] : tracks) {
        side_track values = track_of(record, t.kind);
        double x = 0.0;
        double y = 0.0;
        anchor_of(drawing.lines[static_cast<std::size_t>(line)], t.kind, &x, &y);
        place(&drawing, track_label(t.kind == TRACK_THROUGH, values.signal, values.speed, values.direction),
              x, y, drawing_label::TRACK, line);
    }
    crop(&drawing, 12.0);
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
                      " " + number(drawing.height) + "\" width=\"" +
                      number(drawing.width * DRAWING_MM_PER_UNIT) + "mm\" height=\"" +
                      number(drawing.height * DRAWING_MM_PER_UNIT) + "mm\">\n<title>Block " + title +
                      "</title>\n<rect x=\"0\" y=\"0\" width=\"" + number(drawing.width) + "\" height=\"" +
                      number(drawing.height) +
                      "\" fill=\"white\"/>\n"
                      "<g stroke=\"black\" stroke-width=\"3\" stroke-linecap=\"round\">\n";
    for (const drawing_line& l : drawing.lines) {
        svg += "<line x1=\"" + number(l.x1) + "\" y1=\"" + number(l.y1) + "\" x2=\"" + number(l.x2) +
               "\" y2=\"" + number(l.y2) + "\"/>\n";
    }
    svg += "</g>\n";
    if (!drawing.leaders.empty()) {
        svg += "<g stroke=\"black\" stroke-width=\"1.2\" stroke-dasharray=\"4 3\">\n";
        for (const drawing_line& l : drawing.leaders) {
            svg += "<line x1=\"" + number(l.x1) + "\" y1=\"" + number(l.y1) + "\" x2=\"" + number(l.x2) +
                   "\" y2=\"" + number(l.y2) + "\"/>\n";
        }
        svg += "</g>\n";
    }
    svg += "<g font-family=\"monospace\" font-size=\"" + number(LABEL_SIZE) + "\" fill=\"black\">\n";
    for (const drawing_label& label : drawing.labels) {
        std::string weight = label.what == drawing_label::RECORD ? " font-weight=\"bold\"" : "";
        svg += "<text x=\"" + number(label.x) + "\" y=\"" + number(label.y + label.height * 0.8) + "\"" +
               weight + ">" + markup_escaped(label.text) + "</text>\n";
    }
    svg += "</g>\n</svg>\n";
    return svg;
}
