// The layout book's HTML: a hostile name escaped, a section for every block,
// the head's figures.
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

#include "book/book.h"
#include "book/book_pdf.h"
#include "support/folder.h"
#include "support/lists.h"
#include "support/memory_file.h"
#include "text/markup.h"

namespace {

const std::string zeros20 = " 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\r\n";
const std::string layout =
    "MAIN  1234.50 FEET 1 40 0 1 0 0 0 1 1 45 0" + std::string(" 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\r\n") +
    "MAIN   500.00 METER 0 25 3 0 1 0 0" + zeros20 + "<B>&\xe9   150.00 FEET 0 10 3 0 0 0 0" + zeros20 +
    "YARD   300.00 METER 1 55 0 0 0 0 0" + zeros20;

std::size_t count_of(const std::string& text, const std::string& part)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

} // namespace

TEST(Book, EscapesEveryNameAndGivesEveryBlockItsSection)
{
    test_pool pool;
    block* list = load_bytes(&pool, layout);
    std::string html = layout_book("lay<out>.dat", 0, list, {{3, "name '<B>&?' holds lower-case <letters>"}});
    EXPECT_EQ(html.rfind("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">", 0), 0U);
    EXPECT_EQ(html.find("<B>"), std::string::npos);
    EXPECT_EQ(html.find("\xe9"), std::string::npos); // Latin-1 bytes are characters in UTF-8
    EXPECT_NE(html.find("<h2>Block &lt;B&gt;&amp;\xc3\xa9</h2>"), std::string::npos);
    EXPECT_NE(html.find("Layout book: lay&lt;out&gt;.dat"), std::string::npos);
    // A file name as the system gives it, and a table cell, each in UTF-8 once.
    std::string named = layout_book("z\xc3\xbcrich.dat", 0, list, {});
    EXPECT_NE(named.find("Layout book: z\xc3\xbcrich.dat"), std::string::npos);
    EXPECT_NE(named.find("<td>&lt;B&gt;&amp;\xc3\xa9</td>"), std::string::npos);
    EXPECT_EQ(count_of(html, "<section class=\"block"), 3U);
    EXPECT_EQ(count_of(html, "<section class=\"block first\""), 1U); // the blocks begin a page
    EXPECT_EQ(count_of(html, "<li><a href=\"#block-"), 3U); // the contents list blocks, never their parts
    EXPECT_EQ(count_of(html, "<svg "), 3U);
    EXPECT_NE(html.find("<li>line 3: name &#39;&lt;B&gt;&amp;?&#39; holds lower-case &lt;letters&gt;</li>"),
              std::string::npos);
    EXPECT_EQ(html.find("<script"), std::string::npos);
    EXPECT_EQ(html.find("http://"), html.find("http://www.w3.org/2000/svg")); // no external resource
    EXPECT_NE(html.find("break-inside:avoid"), std::string::npos);
    EXPECT_NE(html.find("thead{display:table-header-group}"), std::string::npos);
}

TEST(Book, TheHeadGivesTheLayoutsFigures)
{
    test_pool pool;
    block* list = load_bytes(&pool, layout);
    book_figures f = figures_of(list);
    EXPECT_EQ(f.blocks, 3);
    EXPECT_EQ(f.parts, 1);
    // Blocks and structure parts apart, lengths by unit.
    EXPECT_DOUBLE_EQ(f.block_length.feet, 1234.5 + 150.0);
    EXPECT_DOUBLE_EQ(f.block_length.meters, 300.0);
    EXPECT_DOUBLE_EQ(f.part_length.feet, 0.0);
    EXPECT_DOUBLE_EQ(f.part_length.meters, 500.0);
    EXPECT_EQ(f.block_through.ctc, 2);
    EXPECT_EQ(f.block_through.abs, 1);
    EXPECT_EQ(f.part_through.ctc, 0);
    EXPECT_EQ(f.part_through.abs, 1);
    EXPECT_EQ(f.lowest_speed, 10);
    EXPECT_EQ(f.highest_speed, 55);
    std::string html = layout_book("layout.dat", 86400, list, {});
    EXPECT_NE(html.find("<tr><th>Last changed</th><td>1970-01-02 00:00 UTC</td></tr>"), std::string::npos);
    EXPECT_NE(html.find("<tr><th>Length of the blocks</th><td>1384.50 FEET, 300.00 METER</td></tr>"),
              std::string::npos);
    EXPECT_NE(html.find("<tr><th>Length of the structure parts</th><td>500.00 METER</td></tr>"),
              std::string::npos);
    EXPECT_NE(html.find("<tr><th>Through tracks of the blocks</th><td>2 CTC, 1 ABS</td></tr>"),
              std::string::npos);
    EXPECT_NE(html.find("<tr><th>Through tracks of the structure parts</th><td>0 CTC, 1 ABS</td></tr>"),
              std::string::npos);
    EXPECT_NE(html.find("<tr><th>Speed limits of all tracks</th><td>10 to 55 mph</td></tr>"),
              std::string::npos);
    EXPECT_EQ(html.find("class=\"problems\""), std::string::npos); // a sound file has none
    // CTC and ABS counted apart, so that no swap of the two passes.
    block* more = load_bytes(&pool, layout + "SPUR   150.00 FEET 1 30 0" + zeros20);
    EXPECT_EQ(figures_of(more).block_through.ctc, 3);
    EXPECT_EQ(figures_of(more).block_through.abs, 1);
    // A unit no block has is not summed as nothing; a layout of no block gives its length as "-".
    for (const auto& [bytes, lengths] : std::vector<std::pair<std::string, std::string>>{
             {"SPUR   150.00 FEET 1 30 0" + zeros20, "150.00 FEET"},
             {"SPUR   150.00 METER 1 30 0" + zeros20, "150.00 METER"},
             {"", "-"}}) {
        std::string one = layout_book("one.dat", 0, load_bytes(&pool, bytes), {});
        EXPECT_NE(one.find("<tr><th>Length of the blocks</th><td>" + lengths + "</td></tr>"),
                  std::string::npos)
            << lengths;
    }
}

// The parts of a book a reader finds the way by: the contents linked to
// every section, an index of names for a large layout, the legend, the
// running head and foot of every printed page, the tables' columns in the
// data file's order.
TEST(Book, ContentsIndexLegendAndPagesLeadTheReader)
{
    test_pool pool;
    std::string many;
    for (int i = 0; i < 40; ++i) {
        // Named so that list order is not name order: Z39 first, Z00 last.
        char name[8];
        std::snprintf(name, sizeof name, "Z%02d", 39 - i);
        many += std::string(name) + "   150.00 FEET 1 30 0" + zeros20;
    }
    block* list = load_bytes(&pool, many);
    std::string html = layout_book("big\"</style>.dat", 0, list, {}, {"a4", false, nullptr});
    for (int place = 1; place <= 40; ++place) {
        std::string anchor = "block-" + std::to_string(place);
        EXPECT_EQ(count_of(html, "id=\"" + anchor + "\""), 1U) << anchor;
        EXPECT_EQ(count_of(html, "href=\"#" + anchor + "\""), 2U) << anchor; // contents and index
    }
    std::size_t index = html.find("<h2>Index of names</h2>");
    ASSERT_NE(index, std::string::npos);
    EXPECT_LT(html.find(">Z00</a>", index), html.find(">Z39</a>", index)); // by name
    // The contents and the sections by name, for looking a block up; in the file's order when asked.
    std::size_t contents = html.find("<h2>Contents</h2>");
    EXPECT_LT(html.find(">Z00</a>", contents), html.find(">Z39</a>", contents));
    EXPECT_LT(html.find("<h2>Block Z00</h2>"), html.find("<h2>Block Z39</h2>"));
    std::string in_file_order = layout_book("big.dat", 0, list, {}, {nullptr, true, nullptr});
    contents = in_file_order.find("<h2>Contents</h2>");
    EXPECT_LT(in_file_order.find(">Z39</a>", contents), in_file_order.find(">Z00</a>", contents));
    EXPECT_LT(in_file_order.find("<h2>Block Z39</h2>"), in_file_order.find("<h2>Block Z00</h2>"));
    // The table of every record after the drawings, so that the first drawing comes early.
    EXPECT_LT(html.find("<h2>Block Z39</h2>"), html.find("<h2>All records</h2>"));
    // Few blocks need no index: up to BOOK_INDEX_FROM of them, one more has one.
    EXPECT_EQ(layout_book("small.dat", 0, load_bytes(&pool, layout), {}).find("Index of names"),
              std::string::npos);
    for (long count : {BOOK_INDEX_FROM, BOOK_INDEX_FROM + 1}) {
        std::string some;
        for (long i = 0; i < count; ++i) {
            some += "B" + std::to_string(i) + "   150.00 FEET 1 30 0" + zeros20;
        }
        bool indexed = layout_book("some.dat", 0, load_bytes(&pool, some), {}).find("Index of names") !=
                       std::string::npos;
        EXPECT_EQ(indexed, count > BOOK_INDEX_FROM) << count;
    }
    // The page: its size, the file and date in the head, its number in the foot, the name escaped for CSS.
    EXPECT_NE(html.find("@page{size:A4;"), std::string::npos);
    EXPECT_NE(html.find("content:\"Layout book: big\\22 \\3C \\2F style\\3E .dat\""), std::string::npos);
    EXPECT_EQ(html.find("</style>.dat"), std::string::npos);
    EXPECT_NE(html.find("content:\"1970-01-01 00:00 UTC\""), std::string::npos);
    EXPECT_NE(html.find("content:\"page \" counter(page) \" of \" counter(pages)"), std::string::npos);
    EXPECT_EQ(layout_book("x.dat", 0, list, {}).find("@page{size"),
              std::string::npos); // the browser's own paper
    // The legend says what every word and mark means.
    for (const char* words : {"centralised traffic control", "automatic block signalling", "in mph",
                              "\xe2\x86\x92 left to right", "\xe2\x86\x91 bottom to top", "ticks"}) {
        EXPECT_NE(html.find(words), std::string::npos) << words;
    }
    // The values' columns in the data file's order, each value under its own.
    block* sides =
        load_bytes(&pool, "SIDE   150.00 FEET 1 30 0 0 0 0 0 0 0 0 0 1 1 45 0 0 0 0 0 0 0 0 0 1 0 20 2\r\n");
    std::string one = layout_book("one.dat", 0, sides, {});
    EXPECT_NE(one.find("<th>Through</th><th>Cross</th><th>Left-top</th><th>Right-top</th><th>Left-bottom</th>"
                       "<th>Right-bottom</th>"),
              std::string::npos);
    EXPECT_NE(
        one.find("<td>CTC 30</td><td>-</td><td>CTC 45</td><td>-</td><td>-</td><td>ABS 20 \xe2\x86\x91</td>"),
        std::string::npos);
}

TEST(Book, MarkupIsEscapedWithEveryEntity)
{
    EXPECT_EQ(markup_escaped("<a href=\"x\">&'</a>"), "&lt;a href=&quot;x&quot;&gt;&amp;&#39;&lt;/a&gt;");
}

#if !defined(_WIN32)
class PrintToPdf : public TempFolder {};

TEST_F(PrintToPdf, CopiesWhatTheBrowserPrintedOrSaysWhyNotAndLeavesNothingOpen)
{
    // A stand-in for the browser: a script that prints as it is told, or fails.
    const std::string printed_to =
        "for a; do case $a in --print-to-pdf=*) out=${a#--print-to-pdf=};; esac; done\n";
    const std::string browser = (folder / "browser").string();
    auto write_page = [](std::FILE* page, const book_pages*) { return std::fputs("<p>", page) >= 0; };
    const struct {
        const char* name;
        std::string script;
        std::string copied;
        std::string why;
    } cases[] = {
        {"a PDF printed", printed_to + "printf '%%PDF-1.4 book' > \"$out\"\n", "%PDF-1.4 book", ""},
        {"a browser that fails", "echo 'no display' >&2\nexit 3\n", "",
         browser + " could not print the book (exit status 3): no display"},
        {"a browser that prints nothing", printed_to + ": > \"$out\"\n", "",
         browser + " could not print the book"},
    };
    for (const auto& c : cases) {
        put_file("browser", "#!/bin/sh\n" + c.script);
        std::filesystem::permissions(folder / "browser", std::filesystem::perms::owner_all);
        std::FILE* out = std::tmpfile();
        ASSERT_NE(out, nullptr);
        std::size_t descriptors = open_descriptor_count();
        int ending = 0;
        std::string why = print_to_pdf(browser, write_page, out, &ending);
        EXPECT_EQ(open_descriptor_count(), descriptors) << c.name;
        EXPECT_EQ(why, c.why) << c.name;
        std::rewind(out);
        std::string copied;
        for (int ch = std::fgetc(out); ch != EOF; ch = std::fgetc(out)) {
            copied += static_cast<char>(ch);
        }
        std::fclose(out);
        EXPECT_EQ(copied, c.copied) << c.name;
    }
    // A PDF that cannot be copied out is said to be so.
    put_file("browser", "#!/bin/sh\n" + cases[0].script);
    std::FILE* full = std::fopen("/dev/full", "w");
    ASSERT_NE(full, nullptr);
    std::setvbuf(full, nullptr, _IONBF, 0);
    int ending = 0;
    EXPECT_EQ(print_to_pdf(browser, write_page, full, &ending),
              "the PDF could not be copied: No space left on device");
    std::fclose(full);
}
#endif
