/*
 * Builds a layout book as HTML text, piece by piece, from a list of records. `write_layout_book`
 * turns the list into roles once, and the head's figures come from a separate walk of the same
 * list. The contents, sections, table and index all refer to a block by its place in those roles,
 * so links and anchors agree whatever order the blocks are printed in. Each piece is a finished
 * string handed to the sink, and the first refusal stops the rest. The roles point at the records,
 * so the list must stay unchanged until the writing ends.
 */
#include "book/book.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

#include "blocks/relation.h"
#include "blocks/rules.h"
#include "blocks/tracks.h"
#include "datafile/line_format.h"
#include "diagram/geometry.h"
#include "drawing/labelled_drawing.h"
#include "platform/clock.h"
#include "services/list.h"
#include "text/convert.h"
#include "text/latin1.h"
#include "text/markup.h"

// Text of the system's or of a message (a file name, a problem) in HTML.
static std::string html_of(const std::string& text)
{
    // `shown` runs first, so that the escaping covers the very characters that reach the page.
    return markup_escaped(shown(text.c_str()));
}

// Adds `length` in `unit` to `lengths`.
static void add_length(book_lengths* lengths, const char* unit, double length)
{
    // The conditional picks the total itself, not a copy, so the addition below lands in
    // `lengths`. The units are compared exactly: "feet" in small letters counts as other.
    double& total = std::strcmp(unit, "FEET") == 0    ? lengths->feet
                    : std::strcmp(unit, "METER") == 0 ? lengths->meters
                                                      : lengths->other;
    total += length;
}

book_figures figures_of(const block* first)
{
    // The braces set every count and total to zero, which the additions below rely on.
    book_figures f{};
    auto speed = [&f](int value) {
        // A lowest speed of 0 stands for none seen yet, so the first speed is taken as it is;
        // otherwise `min` would keep the 0. Speeds 40, 25 and 60 give 25 and 60.
        f.lowest_speed = f.lowest_speed == 0 ? value : std::min(f.lowest_speed, value);
        f.highest_speed = std::max(f.highest_speed, value);
    };
    for (const record_role& role : roles_of(first)) {
        const block* r = role.record;
        // A negative side marks a block; a structure part carries the side it stands on. The same
        // test picks the count, the lengths and the signals below, which keeps the two groups
        // apart.
        bool is_block = role.side < 0;
        ++(is_block ? f.blocks : f.parts);
        add_length(is_block ? &f.block_length : &f.part_length, r->unit, static_cast<double>(r->length));
        book_signals& through = is_block ? f.block_through : f.part_through;
        // Signal 1 counts as CTC and every other value as ABS, so the two counts add up to the
        // number of records in the group.
        ++(r->through_signal == 1 ? through.ctc : through.abs);
        for (int track = 0; track < TRACK_COUNT; ++track) {
            // The speed held for an absent side track means nothing and must not shift the range.
            if (track_exists(r, track)) {
                speed(track_of(r, track).speed);
            }
        }
    }
    return f;
}

static std::string cell(const std::string& text)
{
    // The text goes in as it stands, so callers escape record and file text before they pass it.
    return "<td>" + text + "</td>";
}

static std::string length_of(const block* r)
{
    char text[64];
    // Builds the string from the buffer and the count `format_length` returns. The buffer is
    // filled by the time the string copies from it, since both arguments are evaluated first.
    return {text, format_length(r->length, text)};
}

static std::string fixed(double value)
{
    return fixed_text(value, 2);
}

// The book's style: sizes in points for paper, no text under 8 pt; the
// running head and foot are added by `page_style`.
static const char* const style =
    "body{font-family:sans-serif;font-size:11pt;color:#000;background:#fff;margin:0 auto;max-width:180mm;"
    "padding:1em}"
    "h1{font-size:18pt;margin:0 0 .4em}h2{font-size:14pt;margin:.8em 0 .4em}"
    "table{border-collapse:collapse;margin:.4em 0;font-size:10pt}th,td{border:1px solid #444;padding:.15em "
    ".4em;text-align:left;vertical-align:top}"
    "th{background:#ddd}td.n{text-align:right}"
    ".records td,.values td{font-family:monospace;font-size:9pt}.records td{white-space:pre-wrap}"
    ".values td{white-space:nowrap}"
    ".problems li{font-family:monospace;font-size:9pt}"
    ".legend dt{font-weight:bold;float:left;clear:left;width:5em}.legend dd{margin:0 0 .2em 5.5em}"
    ".key{font-size:9pt;margin:.2em 0 .6em}"
    ".contents ol{columns:3;font-size:10pt;margin:.2em 0}.index ul{columns:4;font-size:10pt;list-style:none;"
    "padding:0}"
    "a{color:#000}.page{padding-left:.6em}"
    "svg{display:block;max-width:100%;height:auto;margin:.4em 0}"
    "section.block{break-inside:avoid;page-break-inside:avoid;margin-top:1.2em}"
    "section.first{break-before:page;page-break-before:always}"
    "section.index{break-before:page;page-break-before:always}"
    "thead{display:table-header-group}tr{break-inside:avoid}"
    "@media print{body{max-width:none;padding:0}th{background:#ddd;-webkit-print-color-adjust:exact;"
    "print-color-adjust:exact}}";

// The page: its size when one is asked for, its margins, and the running
// head (the file and its date) and foot ("page N of M") every page prints.
static std::string page_style(const std::string& name, const std::string& when, const book_options& options)
{
    // Without a paper the size is left out and the browser chooses; any name but "a4" gives
    // letter.
    std::string size = options.paper == nullptr                ? ""
                       : std::strcmp(options.paper, "a4") == 0 ? "size:A4;"
                                                               : "size:letter;";
    const std::string box = "font-family:sans-serif;font-size:9pt;";
    // The name and the date stand inside quoted CSS strings here, so they need CSS escaping, not
    // the HTML escaping used in the body.
    return "@page{" + size + "margin:20mm 15mm 18mm 15mm;@top-left{" + box +
           "content:\"Layout book: " + css_string_escaped(name) + "\"}@top-right{" + box + "content:\"" +
           css_string_escaped(when) + "\"}@bottom-center{" + box +
           "content:\"page \" counter(page) \" of \" counter(pages)}}";
}

// Lengths by unit, "-" for none.
static std::string lengths_text(const book_lengths& l)
{
    std::string text;
    for (auto [total, unit] :
         {std::pair{l.feet, " FEET"}, std::pair{l.meters, " METER"}, std::pair{l.other, " in other units"}}) {
        // Units with nothing in them are left out, and the comma is put only before a second or
        // third entry. Feet and meters without other units give two entries and one comma.
        if (total > 0) {
            text += (text.empty() ? "" : ", ") + fixed(total) + unit;
        }
    }
    return text.empty() ? "-" : text;
}

static std::string signals_text(const book_signals& s)
{
    return std::to_string(s.ctc) + " CTC, " + std::to_string(s.abs) + " ABS";
}

static std::string head_of(const std::string& name, const std::string& when, const book_figures& f)
{
    // A highest speed of 0 means that no track gave a speed, so a dash stands in place of "0 to 0
    // mph".
    std::string speeds = f.highest_speed == 0 ? "-"
                                              : std::to_string(f.lowest_speed) + " to " +
                                                    std::to_string(f.highest_speed) + " mph";
    std::string out = "<header>\n<h1>Layout book: " + html_of(name) + "</h1>\n<table class=\"facts\">\n";
    out += "<tr><th>Data file</th>" + cell(html_of(name)) + "</tr>\n";
    out += "<tr><th>Last changed</th>" + cell(when) + "</tr>\n";
    out += "<tr><th>Blocks</th>" + cell(std::to_string(f.blocks)) + "</tr>\n";
    out += "<tr><th>Structure parts</th>" + cell(std::to_string(f.parts)) + "</tr>\n";
    out += "<tr><th>Length of the blocks</th>" + cell(lengths_text(f.block_length)) + "</tr>\n";
    out += "<tr><th>Length of the structure parts</th>" + cell(lengths_text(f.part_length)) + "</tr>\n";
    out += "<tr><th>Through tracks of the blocks</th>" + cell(signals_text(f.block_through)) + "</tr>\n";
    out +=
        "<tr><th>Through tracks of the structure parts</th>" + cell(signals_text(f.part_through)) + "</tr>\n";
    out += "<tr><th>Speed limits of all tracks</th>" + cell(speeds) + "</tr>\n</table>\n</header>\n";
    return out;
}

// The arrows of a direction and their words, for the legend.
static std::string arrow_words(bool through)
{
    std::string text;
    // Both ends of the range are included. The legend and the key both take their words from here,
    // so they can't disagree.
    for (int direction = DIRECTION_LOW; direction <= DIRECTION_HIGH; ++direction) {
        text += std::string(text.empty() ? "" : ", ") + direction_arrow(through, direction) + " " +
                direction_words(through ? TRACK_THROUGH : TRACK_CROSS, direction);
    }
    return text;
}

// What the drawings' words and marks mean, in full on the first page.
static std::string legend_of()
{
    // The arrows in the terms are written out by hand, while their meanings come from
    // `arrow_words`; a change to the directions has to be made in both.
    return "<section class=\"legend\">\n<h2>How to read the drawings</h2>\n<dl>\n"
           "<dt>CTC</dt><dd>centralised traffic control: the track is signalled from a control centre</dd>\n"
           "<dt>ABS</dt><dd>automatic block signalling: the track's signals are set by the trains; the "
           "arrows give the direction of traffic</dd>\n"
           "<dt>40</dt><dd>the speed limit of the track, in mph</dd>\n"
           "<dt>\xe2\x86\x92 \xe2\x86\x90 \xe2\x86\x94</dt><dd>on a through track: " +
           arrow_words(true) +
           "</dd>\n"
           "<dt>\xe2\x86\x93 \xe2\x86\x91 \xe2\x86\x95</dt><dd>on a cross track or a turnout: " +
           arrow_words(false) +
           "</dd>\n"
           "<dt>|</dt><dd>the ticks at the ends of a through track mark where one record ends and the "
           "next begins; a gap keeps each record's tracks apart</dd>\n"
           "<dt>- -</dt><dd>a dashed line leads from a label to its track where the label stands apart</dd>\n"
           "<dt>FEET</dt><dd>each record's length is given in its own unit, FEET or METER</dd>\n"
           "</dl>\n</section>\n";
}

// The short key beside the first drawing.
static std::string key_of()
{
    return "<p class=\"key\">CTC centralised traffic control, ABS automatic block signalling, speeds in "
           "mph; through track " +
           arrow_words(true) + "; side tracks " + arrow_words(false) +
           "; ticks mark where records meet.</p>\n";
}

// The anchor of the section of the block at `place` in the list.
static std::string anchor_of(std::size_t place)
{
    // Places count the parts too, so the numbers may skip: for a block, its part and another
    // block, the anchors are "block-1" and "block-3". The keys of `book_pages` have this same
    // form.
    return "block-" + std::to_string(place + 1);
}

// The places of the blocks among `roles`, in list order or (`by_name`) by
// name, blocks of one name in list order.
static std::vector<std::size_t> blocks_of(const std::vector<record_role>& roles, bool by_name)
{
    std::vector<std::size_t> blocks;
    for (std::size_t i = 0; i < roles.size(); ++i) {
        // What is kept is the place among all roles, not a rank among blocks, so it still serves
        // as an index into `roles` and for the anchor after sorting.
        if (roles[i].side < 0) {
            blocks.push_back(i);
        }
    }
    if (by_name) {
        // The stable sort is what keeps blocks of one name in list order. `strcmp` goes by byte
        // values, so "Zoo" comes before "apple".
        std::stable_sort(blocks.begin(), blocks.end(), [&roles](std::size_t a, std::size_t b) {
            return std::strcmp(roles[a].record->name, roles[b].record->name) < 0;
        });
    }
    return blocks;
}

// The entry of the block at `place`: a link to its section, and the page
// it begins on where `pages` knows it.
static std::string entry_of(const std::vector<record_role>& roles, std::size_t place, const book_pages* pages)
{
    std::string anchor = anchor_of(place);
    std::string page;
    // A first print has no pages yet, and a later one may lack an anchor; either way the entry is
    // a plain link without a number. The check also keeps `at` from throwing.
    if (pages != nullptr && pages->count(anchor) != 0) {
        page = "<span class=\"page\">" + std::to_string(pages->at(anchor)) + "</span>";
    }
    return "<li><a href=\"#" + anchor + "\">" + markup_of_record_text(roles[place].record->name) + "</a>" +
           page + "</li>\n";
}

// The blocks in the order of their sections, each a link to its section.
static std::string contents_of(const std::vector<record_role>& roles, const std::vector<std::size_t>& order,
                               const book_pages* pages)
{
    // The list numbers its entries by their order here, which need not match the anchors: entry 1
    // by name may link to "block-3".
    std::string out = "<nav class=\"contents\">\n<h2>Contents</h2>\n<ol>\n";
    for (std::size_t i : order) {
        out += entry_of(roles, i, pages);
    }
    return out + "</ol>\n</nav>\n";
}

// The blocks by name, for a layout too large to search by eye.
static std::string index_of(const std::vector<record_role>& roles, const book_pages* pages)
{
    // Sorted by name even when the sections follow the file's order.
    std::vector<std::size_t> blocks = blocks_of(roles, true);
    // The limit itself gets no index: 36 blocks give an empty string, 37 an index. The sink is
    // still called with the empty piece.
    if (static_cast<long>(blocks.size()) <= BOOK_INDEX_FROM) {
        return "";
    }
    std::string out = "<section class=\"index\">\n<h2>Index of names</h2>\n<ul>\n";
    for (std::size_t i : blocks) {
        out += entry_of(roles, i, pages);
    }
    return out + "</ul>\n</section>\n";
}

static std::string problems_of(const std::vector<file_problem>& problems)
{
    // With no problems the whole section drops out, heading included.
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
        // The owner's name is left unescaped here because the loop below escapes every cell;
        // escaping it twice would print the entities as text.
        if (role.side >= 0) {
            // Its block named too, so that a part's row at the top of a printed page tells whose it is.
            cells[0] = shown_latin1(role.owner->name) + " " + side_name(role.side) + " part";
        }
        for (std::size_t i = 0; i < cells.size(); ++i) {
            // The second column holds numbers, which the style aligns right through the class "n".
            out += i == 1 ? "<td class=\"n\">" + html_of(cells[i]) + "</td>" : cell(html_of(cells[i]));
        }
        out += "</tr>\n";
    }
    return out + "</tbody>\n</table>\n</section>\n";
}

static std::string track_cell(const block* r, track_kind kind)
{
    // An absent track gets a dash, since its stored signal, speed and direction mean nothing.
    if (!track_exists(r, kind)) {
        return cell("-");
    }
    side_track t = track_of(r, kind);
    return cell(track_label(kind == TRACK_THROUGH, t.signal, t.speed, t.direction));
}

// The heading of a track's column: "Left-top" for left-top.
static std::string track_heading(int track)
{
    std::string name = track_short_name(track);
    // Relies on the name having at least one character, as every track's name does.
    name[0] = ascii_upper(name[0]);
    return name;
}

// The section of the block at `place`, its parts as the relation found
// them; the first section begins a page and carries the key.
static std::string block_section(std::size_t place, const std::vector<record_role>& roles, bool first)
{
    const record_role& role = roles[place];
    const block* owner = role.record;
    const block* parts[SIDE_COUNT];
    for (int side = 0; side < SIDE_COUNT; ++side) {
        // The role holds each part's place in `roles`, or a negative number where that side has
        // none, which becomes null for the placing below.
        long at = role.parts[side];
        parts[side] = at >= 0 ? roles[static_cast<std::size_t>(at)].record : nullptr;
    }
    placed_record placed[5];
    // `count` says how many entries of `placed` were filled. The drawing and the table below both
    // use just these, so they show the same records.
    int count = placements_with_parts(owner, parts, placed);
    // Escaped once here for both the heading and the block's row, so `cell` can take it as it is.
    std::string name = markup_of_record_text(owner->name);
    // The id must come from the same place as the link in `entry_of`, not from the section's
    // position in the book, or the links would miss.
    std::string out = std::string("<section class=\"block") + (first ? " first" : "") + "\" id=\"" +
                      anchor_of(place) + "\">\n<h2>Block " + name + "</h2>\n";
    out += labelled_svg(draw_labelled_placed(placed, count));
    out += first ? key_of() : "";
    out += "<table class=\"values\">\n<thead><tr><th>Record</th><th>Length</th><th>Unit</th>";
    for (int track = 0; track < TRACK_COUNT; ++track) {
        out += "<th>" + track_heading(track) + "</th>";
    }
    out += "</tr></thead>\n<tbody>\n";
    for (int i = 0; i < count; ++i) {
        const block* r = placed[i].record;
        // The block itself is among the placed records, marked by a negative side; the others are
        // named by the side they stand on.
        std::string what =
            placed[i].side < 0 ? "block " + name : std::string(side_name(placed[i].side)) + " part";
        out += "<tr>" + cell(what) + "<td class=\"n\">" + length_of(r) + "</td>" +
               cell(markup_of_record_text(r->unit));
        // Walks the tracks in the same order as the heading row, so that each value stands under
        // its own track.
        for (int track = 0; track < TRACK_COUNT; ++track) {
            out += track_cell(r, static_cast<track_kind>(track));
        }
        out += "</tr>\n";
    }
    return out + "</tbody>\n</table>\n</section>\n";
}

bool write_layout_book(const book_sink& sink, const std::string& name, std::time_t modified,
                       const block* first, const std::vector<file_problem>& problems,
                       const book_options& options)
{
    // Made once and shared by all pieces, because places are indexes into this very vector.
    std::vector<record_role> roles = roles_of(first);
    std::vector<std::size_t> order = blocks_of(roles, !options.in_file_order);
    std::string when = utc_minute_text(modified);
    // The pieces are joined by `&&`, so after a refusal the later ones are neither built nor sent.
    // The title takes the name escaped for HTML, while `page_style` takes it unescaped and does
    // its own CSS escaping.
    bool written =
        sink("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>Layout book: " +
             html_of(name) + "</title>\n<style>" + style + page_style(shown(name.c_str()), when, options) +
             "</style>\n</head>\n<body>\n") &&
        sink(head_of(name, when, figures_of(first))) && sink(legend_of()) &&
        sink(contents_of(roles, order, options.pages)) && sink(problems_of(problems));
    // Marks the first section printed, which by name need not be the first block in the file.
    bool first_block = true;
    // Testing `written` here ends the loop at the first refused section, and also skips it when
    // the head was refused.
    for (std::size_t k = 0; k < order.size() && written; ++k) {
        written = sink(block_section(order[k], roles, first_block));
        first_block = false;
    }
    // The table of every record after the drawings, so that the first drawing comes early in the book.
    return written && sink(table_of(roles)) && sink(index_of(roles, options.pages)) &&
           sink("</body>\n</html>\n");
}

std::string layout_book(const std::string& name, std::time_t modified, const block* first,
                        const std::vector<file_problem>& problems, const book_options& options)
{
    std::string book;
    // The sink accepts every piece, so the result can't be false and is not looked at.
    write_layout_book(
        [&book](const std::string& text) {
            book += text;
            return true;
        },
        name, modified, first, problems, options);
    return book;
}
