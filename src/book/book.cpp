#include "book/book.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "blocks/relation.h"
#include "datafile/file_words.h"
#include "datafile/line_format.h"
#include "datafile/output_file.h"
#include "diagram/geometry.h"
#include "drawing/labelled_drawing.h"
#include "platform/files.h"
#include "services/common.h"
#include "services/list.h"
#include "text/convert.h"
#include "text/markup.h"

// Text of the system's or of a message (a file name, a problem) in HTML.
static std::string html_of(const std::string& text)
{
    return markup_escaped(shown(text.c_str()));
}

book_figures figures_of(const block* first)
{
    book_figures f{0, 0, 0.0, 0.0, 0.0, 0, 0, 0, 0};
    auto speed = [&f](int value) {
        f.lowest_speed = f.lowest_speed == 0 ? value : std::min(f.lowest_speed, value);
        f.highest_speed = std::max(f.highest_speed, value);
    };
    for (const record_role& role : roles_of(first)) {
        const block* r = role.record;
        if (role.side < 0) {
            ++f.blocks;
            double& total = std::string(r->unit) == "FEET"    ? f.feet
                            : std::string(r->unit) == "METER" ? f.meters
                                                              : f.other;
            total += static_cast<double>(r->length);
        } else {
            ++f.parts;
        }
        (r->through_signal == 1 ? f.ctc : f.abs) += 1;
        for (int track = 0; track < TRACK_COUNT; ++track) {
            if (track_exists(r, track)) {
                speed(track_of(r, track).speed);
            }
        }
    }
    return f;
}

static std::string cell(const std::string& text)
{
    return "<td>" + text + "</td>";
}

static std::string length_of(const block* r)
{
    char text[64];
    return {text, format_length(r->length, text)};
}

static std::string fixed(double value)
{
    return fixed_text(value, 2);
}

static const char* const style =
    "body{font-family:sans-serif;color:#000;background:#fff;margin:0 auto;max-width:60em;padding:1em}"
    "h1{font-size:1.6em;margin:0 0 .4em}h2{font-size:1.2em;margin:.8em 0 .4em}"
    "table{border-collapse:collapse;margin:.4em 0}th,td{border:1px solid #444;padding:.15em "
    ".5em;text-align:left}"
    "th{background:#ddd}td.n{text-align:right}"
    ".records td,.records th,.values td,.values th{font-family:monospace;white-space:pre}"
    ".problems li{font-family:monospace}"
    "svg{display:block;width:100%;height:auto;margin:.4em 0}"
    "section.block{break-inside:avoid;page-break-inside:avoid;break-before:page;page-break-before:always}"
    "thead{display:table-header-group}tr{break-inside:avoid}"
    "@page{margin:15mm}"
    "@media print{body{max-width:none;padding:0}th{background:#ddd;-webkit-print-color-adjust:exact;"
    "print-color-adjust:exact}}";

static std::string head_of(const std::string& name, std::time_t modified, const book_figures& f)
{
    char when[64];
    std::tm utc{};
#if defined(_WIN32)
    gmtime_s(&utc, &modified);
#else
    gmtime_r(&modified, &utc);
#endif
    std::strftime(when, sizeof when, "%Y-%m-%d %H:%M UTC", &utc);
    std::string lengths;
    if (f.feet > 0) {
        lengths += fixed(f.feet) + " FEET";
    }
    if (f.meters > 0) {
        lengths += (lengths.empty() ? "" : ", ") + fixed(f.meters) + " METER";
    }
    if (f.other > 0) {
        lengths += (lengths.empty() ? "" : ", ") + fixed(f.other) + " in other units";
    }
    std::string speeds = f.highest_speed == 0 ? "-"
                                              : std::to_string(f.lowest_speed) + " to " +
                                                    std::to_string(f.highest_speed) + " mph";
    std::string out = "<header>\n<h1>Layout book: " + html_of(name) + "</h1>\n<table class=\"facts\">\n";
    out += "<tr><th>Data file</th>" + cell(html_of(name)) + "</tr>\n";
    out += "<tr><th>Last changed</th>" + cell(when) + "</tr>\n";
    out += "<tr><th>Blocks</th>" + cell(std::to_string(f.blocks)) + "</tr>\n";
    out += "<tr><th>Structure parts</th>" + cell(std::to_string(f.parts)) + "</tr>\n";
    out += "<tr><th>Length of the blocks</th>" + cell(lengths.empty() ? "-" : lengths) + "</tr>\n";
    out += "<tr><th>Through tracks</th>" +
           cell(std::to_string(f.ctc) + " CTC, " + std::to_string(f.abs) + " ABS") + "</tr>\n";
    out += "<tr><th>Speed limits</th>" + cell(speeds) + "</tr>\n</table>\n</header>\n";
    return out;
}

static std::string problems_of(const std::vector<file_problem>& problems)
{
    if (problems.empty()) {
        return "";
    }
    std::string out = "<section class=\"problems\">\n<h2>Problems check finds</h2>\n<ul>\n";
    for (const file_problem& p : problems) {
        out += "<li>line " + std::to_string(p.line) + ": " + html_of(p.message) + "</li>\n";
    }
    return out + "</ul>\n</section>\n";
}

static std::string table_of(const std::vector<record_role>& roles)
{
    std::string out =
        "<section class=\"table\">\n<h2>All records</h2>\n<table class=\"records\">\n<thead><tr>";
    for (const std::string& heading : table_header()) {
        out += "<th>" + heading + "</th>";
    }
    out += "</tr></thead>\n<tbody>\n";
    for (const record_role& role : roles) {
        out += "<tr>";
        std::vector<std::string> cells = table_row(role);
        for (std::size_t i = 0; i < cells.size(); ++i) {
            out += i == 1 ? "<td class=\"n\">" + html_of(cells[i]) + "</td>" : cell(html_of(cells[i]));
        }
        out += "</tr>\n";
    }
    return out + "</tbody>\n</table>\n</section>\n";
}

static std::string track_cell(const block* r, track_kind kind)
{
    if (!track_exists(r, kind)) {
        return cell("-");
    }
    side_track t = track_of(r, kind);
    return cell(track_label(kind == TRACK_THROUGH, t.signal, t.speed, t.direction));
}

// The section of the block of `role`, its parts as the relation found them.
static std::string block_section(const record_role& role, const std::vector<record_role>& roles)
{
    const block* owner = role.record;
    const block* parts[SIDE_COUNT];
    for (int side = 0; side < SIDE_COUNT; ++side) {
        long place = role.parts[side];
        parts[side] = place >= 0 ? roles[static_cast<std::size_t>(place)].record : nullptr;
    }
    placed_record placed[5];
    int count = placements_with_parts(owner, parts, placed);
    std::string name = markup_of_record_text(owner->name);
    std::string out = "<section class=\"block\">\n<h2>Block " + name + "</h2>\n";
    out += labelled_svg(draw_labelled_placed(placed, count));
    out += "<table class=\"values\">\n<thead><tr><th>Record</th><th>Length</th><th>Unit</th><th>Through</th>"
           "<th>Cross</th><th>Left-top</th><th>Left-bottom</th><th>Right-top</th><th>Right-bottom</th></tr></"
           "thead>\n<tbody>\n";
    for (int i = 0; i < count; ++i) {
        const block* r = placed[i].record;
        std::string what =
            placed[i].side < 0 ? "block " + name : std::string(side_name(placed[i].side)) + " part";
        out += "<tr>" + cell(what) + "<td class=\"n\">" + length_of(r) + "</td>" +
               cell(markup_of_record_text(r->unit));
        for (track_kind kind : {TRACK_THROUGH, TRACK_CROSS, TRACK_LEFT_TO_TOP, TRACK_LEFT_TO_BOTTOM,
                                TRACK_RIGHT_TO_TOP, TRACK_RIGHT_TO_BOTTOM}) {
            out += track_cell(r, kind);
        }
        out += "</tr>\n";
    }
    return out + "</tbody>\n</table>\n</section>\n";
}

bool write_layout_book(const book_sink& sink, const std::string& name, std::time_t modified,
                       const block* first, const std::vector<file_problem>& problems)
{
    std::vector<record_role> roles = roles_of(first);
    bool written =
        sink("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>Layout book: " +
             html_of(name) + "</title>\n<style>" + style + "</style>\n</head>\n<body>\n") &&
        sink(head_of(name, modified, figures_of(first))) && sink(problems_of(problems)) &&
        sink(table_of(roles));
    for (std::size_t i = 0; i < roles.size() && written; ++i) {
        written = roles[i].side >= 0 || sink(block_section(roles[i], roles));
    }
    return written && sink("</body>\n</html>\n");
}

std::string layout_book(const std::string& name, std::time_t modified, const block* first,
                        const std::vector<file_problem>& problems)
{
    std::string book;
    write_layout_book(
        [&book](const std::string& text) {
            book += text;
            return true;
        },
        name, modified, first, problems);
    return book;
}

// A sink that writes to `stream`; false once a write failed.
static book_sink stream_sink(std::FILE* stream)
{
    return [stream](const std::string& text) {
        return std::fwrite(text.data(), 1, text.size(), stream) == text.size() && std::ferror(stream) == 0;
    };
}

int book_command(const char* path, const char* out)
{
    std::vector<file_problem> problems;
    long lines = 0;
    command_file file{};
    if (!check_and_keep(path, &problems, &lines, &file)) {
        return 2;
    }
    file_identity identity{};
    bool from_input = file.from_input;
    std::time_t modified = !from_input && file_identity_of(path, &identity)
                               ? static_cast<std::time_t>(identity.modified_seconds)
                               : 0;
    std::string name = from_input ? "standard input" : path;
    if (out == nullptr || std::string(out) == "-") {
        std::string book = layout_book(name, modified, file.list, problems);
        close_command_file(&file);
        return write_output(book);
    }
    output_file output{};
    file_failure failure{};
    std::FILE* stream =
        output_begin(out, from_input ? nullptr : &file.file.state.identity, &output, &failure);
    if (stream == nullptr) {
        close_command_file(&file);
        tell(shown(out) + " " + describe_failure(&failure));
        return 2;
    }
    // Written as it is made: memory holds one block's section at a time.
    errno = 0;
    bool written = write_layout_book(stream_sink(stream), name, modified, file.list, problems);
    int error = errno != 0 ? errno : EIO;
    close_command_file(&file);
    if (!written) {
        output_abandon(&output);
        tell(shown(out) + " cannot be written: " + std::strerror(error) + "; it is left as it was");
        return 2;
    }
    if (!output_finish(&output, &failure)) {
        tell(shown(out) + " " + describe_failure(&failure) + "; it is left as it was");
        return 2;
    }
    return 0;
}
