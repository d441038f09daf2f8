// The layout book in a real browser: headless Chromium prints the book of
// docs/layout.dat and of a 1,000-block layout to PDF on A4 and Letter, and
// the pages are read back word by word: every label of the drawings, no
// word under 8 pt nor near a paper edge, every page numbered in its foot,
// the legend, a link to every block's section; `book -o x.pdf` makes the
// same pages.
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "blocks/relation.h"

#include "drawing/labelled_drawing.h"
#include "support/lists.h"
#include "support/memory_file.h"
#include "support/session.h"

namespace {

std::string run(const std::string& command)
{
    return shell_output(command + " 2>/dev/null");
}

// The text of a label as pdftotext gives it back: the arrows of a direction left out.
std::string plain(const std::string& label)
{
    std::size_t arrow = label.find(" \xe2\x86");
    return arrow == std::string::npos ? label : label.substr(0, arrow);
}

// True when Chromium and poppler-utils are here; else the test is skipped,
// or fails where they are required.
#define NEED_CHROMIUM()                                                                                      \
    do {                                                                                                     \
        SKIP_UNDER_LAUNCHER("Chromium runs on this machine");                                                \
        if (run("command -v chromium").empty() || run("command -v pdfinfo").empty()) {                       \
            if (std::getenv("RAILBLOCKS_REQUIRE_CHROMIUM") != nullptr) {                                     \
                FAIL() << "chromium and poppler-utils are needed, and RAILBLOCKS_REQUIRE_CHROMIUM is set";   \
            }                                                                                                \
            GTEST_SKIP() << "chromium or pdfinfo (poppler-utils) is not installed";                          \
        }                                                                                                    \
    } while (false)

// One word of a page as pdftotext -bbox gives it, in points.
struct pdf_word {
    int page;
    double left, top, right, bottom;
    std::string text;
};

struct pdf_page {
    double width, height;
};

// The words of every page of `pdf`.
void read_words(const std::string& pdf, std::vector<pdf_page>* pages, std::vector<pdf_word>* words)
{
    std::string xml = run("pdftotext -bbox '" + pdf + "' -");
    std::regex page("<page width=\"([0-9.]+)\" height=\"([0-9.]+)\">");
    std::regex word(
        "<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>");
    std::size_t start = 0;
    while (start < xml.size()) {
        std::size_t end = xml.find('\n', start);
        end = end == std::string::npos ? xml.size() : end;
        std::string line = xml.substr(start, end - start);
        start = end + 1;
        std::smatch m;
        if (std::regex_search(line, m, page)) {
            pages->push_back({std::stod(m[1]), std::stod(m[2])});
        } else if (std::regex_search(line, m, word)) {
            words->push_back({static_cast<int>(pages->size()), std::stod(m[1]), std::stod(m[2]),
                              std::stod(m[3]), std::stod(m[4]), m[5]});
        }
    }
}

// What every printed page of the book must hold, checked on `pdf`, the
// book of a layout whose blocks' sections are `anchors`.
void expect_a_readable_book(const std::string& pdf, const std::vector<std::string>& anchors)
{
    std::vector<pdf_page> pages;
    std::vector<pdf_word> words;
    read_words(pdf, &pages, &words);
    ASSERT_FALSE(pages.empty()) << pdf;
    // DejaVu's boxes stand 1.16 times the font's size: 8 pt is 9.28 pt high.
    const double smallest = 8.0 * 1.16;
    const double quarter_inch = 18.0;
    std::vector<std::string> feet(pages.size());
    std::string text;
    for (const pdf_word& w : words) {
        const pdf_page& page = pages[static_cast<std::size_t>(w.page - 1)];
        EXPECT_GE(w.bottom - w.top, smallest) << "'" << w.text << "' on page " << w.page << " of " << pdf;
        EXPECT_TRUE(w.left >= quarter_inch && w.top >= quarter_inch && w.right <= page.width - quarter_inch &&
                    w.bottom <= page.height - quarter_inch)
            << "'" << w.text << "' near the edge of page " << w.page << " of " << pdf;
        if (w.top > page.height - 72) {
            feet[static_cast<std::size_t>(w.page - 1)] += w.text + " ";
        }
        text += w.text + " ";
    }
    for (std::size_t i = 0; i < pages.size(); ++i) {
        std::string number = "page " + std::to_string(i + 1) + " of " + std::to_string(pages.size()) + " ";
        EXPECT_NE(feet[i].find(number), std::string::npos) << "the foot of page " << i + 1 << ": " << feet[i];
    }
    for (const char* legend : {"centralised traffic control", "automatic block signalling", "Contents"}) {
        EXPECT_NE(text.find(legend), std::string::npos) << legend;
    }
    std::string destinations = run("pdfinfo -dests '" + pdf + "'");
    for (const std::string& anchor : anchors) {
        EXPECT_NE(destinations.find("\"" + anchor + "\""), std::string::npos) << "no link to " << anchor;
    }
    // Every entry of the contents gives the page its section begins on, as the PDF's own links have it.
    std::map<std::string, int> page_of;
    std::istringstream listed(destinations);
    for (std::string line; std::getline(listed, line);) {
        std::size_t open = line.find('"');
        if (open != std::string::npos && std::atoi(line.c_str()) > 0) {
            page_of[line.substr(open + 1, line.rfind('"') - open - 1)] = std::atoi(line.c_str());
        }
    }
    // The contents as laid out ("1. MAIN   14   32. MAIN   29"), up to the first section.
    std::string laid = run("pdftotext -layout '" + pdf + "' -");
    std::size_t from = laid.find("Contents");
    std::size_t to = std::min(laid.find("Problems check finds", from), laid.find("\nBlock ", from));
    ASSERT_NE(from, std::string::npos) << pdf;
    std::string contents = laid.substr(from, to - from);
    std::regex entry("([0-9]+)\\.\\s+(\\S+)\\s+([0-9]+)(?![0-9.])"); // a number, not the next entry's
    std::map<std::size_t, int> given; // the entry's number, from 1, and the page it gives
    for (std::sregex_iterator m(contents.begin(), contents.end(), entry), end; m != end; ++m) {
        given[std::stoul((*m)[1])] = std::stoi((*m)[3]);
    }
    ASSERT_EQ(given.size(), anchors.size()) << pdf;
    for (std::size_t k = 0; k < anchors.size(); ++k) {
        EXPECT_EQ(given[k + 1], page_of[anchors[k]]) << "entry " << k + 1 << " of " << pdf;
    }
    EXPECT_NE(read_whole_file(pdf).find("/Outlines"), std::string::npos) << "the PDF has bookmarks";
}

// The anchors of the blocks' sections of the layout `bytes`, in the book's
// order: by name, blocks of one name in the file's order.
std::vector<std::string> anchors_of(const std::string& bytes)
{
    test_pool pool;
    std::vector<std::pair<std::string, std::string>> named;
    std::vector<record_role> roles = roles_of(load_bytes(&pool, bytes));
    for (std::size_t i = 0; i < roles.size(); ++i) {
        if (roles[i].side < 0) {
            named.emplace_back(roles[i].record->name, "block-" + std::to_string(i + 1));
        }
    }
    std::stable_sort(named.begin(), named.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> anchors;
    for (const auto& [name, anchor] : named) {
        anchors.push_back(anchor);
    }
    return anchors;
}

// Chromium as the README has it print a book: no network, a private profile.
std::string chromium_in(const std::string& folder)
{
    return "chromium --headless --disable-gpu --disable-background-networking --disable-component-update "
           "--disable-sync --no-first-run --user-data-dir='" +
           folder + "/profile'" + (geteuid() == 0 ? " --no-sandbox" : "");
}

} // namespace

TEST(Print, TheBookPrintsOnA4AndLetterNumberedLinkedAndLegible)
{
    NEED_CHROMIUM();
    std::string folder = make_session_folder();
    // A copy of its own: a run that reads a data file holds it while it reads.
    std::string source = folder + "/layout.dat";
    write_whole_file(source, read_whole_file(std::string(RAILBLOCKS_SOURCE_DIR) + "/docs/layout.dat"));
    std::string bytes = read_whole_file(source);
    std::string large;
    for (int copy = 0; copy < 170; ++copy) {
        large += bytes; // six blocks a copy, parts and all: 1,020 blocks
    }
    write_whole_file(folder + "/large.dat", large);
    for (const auto& [file, layout] : {std::pair{source, bytes}, std::pair{folder + "/large.dat", large}}) {
        std::vector<std::string> anchors = anchors_of(layout);
        for (const char* paper : {"a4", "letter"}) {
            std::string pdf = folder + "/book-" + paper + ".pdf";
            // The browser's folder goes under TMPDIR, whose name may hold a blank or a '#'; none is left.
            std::string temporary = folder + "/tmp #1";
            std::filesystem::create_directories(temporary);
            ASSERT_EQ(std::system(("TMPDIR='" + temporary + "' " + std::string(RAILBLOCKS_BINARY) +
                                   " book '" + file + "' -o '" + pdf + "' --paper " + paper)
                                      .c_str()),
                      0);
            EXPECT_TRUE(std::filesystem::is_empty(temporary));
            std::string info = run("pdfinfo '" + pdf + "'");
            EXPECT_NE(info.find(std::string(paper) == "a4" ? "(A4)" : "(letter)"), std::string::npos) << info;
            expect_a_readable_book(pdf, anchors);
            if (file != source) {
                continue;
            }
            // The HTML printed by hand, the browser's header and footer off, gives the same pages.
            std::string html = folder + "/book-" + paper + ".html";
            ASSERT_EQ(std::system((std::string(RAILBLOCKS_BINARY) + " book '" + file + "' -o '" + html +
                                   "' --paper " + paper)
                                      .c_str()),
                      0);
            std::string by_hand = folder + "/by-hand-" + paper + ".pdf";
            run(chromium_in(folder) + " --no-pdf-header-footer --print-to-pdf='" + by_hand + "' 'file://" +
                html + "'");
            // (but for the contents' page numbers, which only a PDF has)
            EXPECT_EQ(run("pdftotext -f 2 -layout '" + by_hand + "' -"),
                      run("pdftotext -f 2 -layout '" + pdf + "' -"));
            EXPECT_EQ(run("pdfinfo '" + by_hand + "' | grep Pages"),
                      run("pdfinfo '" + pdf + "' | grep Pages"));
        }
    }
    std::filesystem::remove_all(folder);
}

TEST(Print, WithoutChromiumAPdfIsRefusedAndNoFileIsMade)
{
    SKIP_UNDER_LAUNCHER("the program runs on this machine");
    std::string folder = make_session_folder();
    // A copy of its own: a run that reads a data file holds it while it reads.
    std::string source = folder + "/layout.dat";
    write_whole_file(source, read_whole_file(std::string(RAILBLOCKS_SOURCE_DIR) + "/docs/layout.dat"));
    // A PATH that holds no browser, and a "browser" that fails with a message of its own.
    std::filesystem::create_directory(folder + "/bin");
    std::string no_browser = "PATH='" + folder + "/bin' ";
    std::string message = shell_output(no_browser + RAILBLOCKS_BINARY + " book '" + source + "' -o '" +
                                       folder + "/x.pdf' 2>&1; echo \"rc=$?\"");
    EXPECT_NE(message.find("Chromium, which is not installed"), std::string::npos) << message;
    EXPECT_NE(message.find("-o layout.html"), std::string::npos) << message;
    EXPECT_NE(message.find("rc=2"), std::string::npos) << message;
    EXPECT_FALSE(std::filesystem::exists(folder + "/x.pdf"));
    write_whole_file(folder + "/bin/chromium",
                     "#!/bin/sh\necho 'noise' >&2\necho 'ERROR: no display to print on' >&2\nexit 3\n");
    std::filesystem::permissions(folder + "/bin/chromium", std::filesystem::perms::owner_all);
    write_whole_file(folder + "/old.pdf", "the old book");
    message = shell_output("PATH='" + folder + "/bin:/usr/bin:/bin' " + RAILBLOCKS_BINARY + " book '" +
                           source + "' -o '" + folder + "/old.pdf' 2>&1; echo \"rc=$?\"");
    EXPECT_NE(
        message.find("chromium could not print the book (exit status 3): ERROR: no display to print on"),
        std::string::npos)
        << message;
    EXPECT_NE(message.find("rc=2"), std::string::npos) << message;
    EXPECT_EQ(read_whole_file(folder + "/old.pdf"), "the old book");
    // The browser's home, settings and caches are in its private folder, gone after it.
    write_whole_file(folder + "/bin/chromium",
                     "#!/bin/sh\nfor p in \"$HOME\" \"$XDG_CONFIG_HOME\" \"$XDG_CACHE_HOME\"; do\n"
                     "  touch \"$p/left\" && echo \"$p\"\ndone >'" +
                         folder + "/places'\nexit 3\n");
    std::string home = folder + "/home";
    std::filesystem::create_directory(home);
    message = shell_output("HOME='" + home + "' PATH='" + folder + "/bin:/usr/bin:/bin' " +
                           RAILBLOCKS_BINARY + " book '" + source + "' -o '" + folder + "/x.pdf' 2>&1");
    std::istringstream places(read_whole_file(folder + "/places"));
    int seen = 0;
    for (std::string path; std::getline(places, path); ++seen) {
        EXPECT_NE(path.find("/railblocks-book-"), std::string::npos) << path;
        EXPECT_FALSE(std::filesystem::exists(path)) << path;
    }
    EXPECT_EQ(seen, 3) << message;
    EXPECT_TRUE(std::filesystem::is_empty(home));
    std::filesystem::remove_all(folder);
}

// A signal that ends a run ends a print that hangs: the browser ended, its
// private folder gone, no book made, and the run ended by that signal.
TEST(Print, AnEndingSignalEndsABrowserThatHangs)
{
    SKIP_UNDER_LAUNCHER("the program runs on this machine");
    std::string folder = make_session_folder();
    std::string source = folder + "/layout.dat";
    write_whole_file(source, read_whole_file(std::string(RAILBLOCKS_SOURCE_DIR) + "/docs/layout.dat"));
    std::filesystem::create_directory(folder + "/bin");
    std::filesystem::create_directory(folder + "/tmp");
    // The stand-in tells where it runs (its pid and its folder) on a pipe it inherits, then hangs.
    write_whole_file(folder + "/bin/chromium",
                     "#!/bin/sh\necho \"$$ $HOME\" >&\"$RAILBLOCKS_TEST_STARTED\"\nexec sleep 100000\n");
    std::filesystem::permissions(folder + "/bin/chromium", std::filesystem::perms::owner_all);
    for (int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
        int started[2];
        ASSERT_EQ(pipe(started), 0);
        pid_t run = fork();
        ASSERT_GE(run, 0);
        if (run == 0) {
            close(started[0]);
            std::string path = "PATH=" + folder + "/bin:/usr/bin:/bin";
            std::string temporary = "TMPDIR=" + folder + "/tmp";
            std::string told = "RAILBLOCKS_TEST_STARTED=" + std::to_string(started[1]);
            putenv(path.data());
            putenv(temporary.data());
            putenv(told.data());
            std::signal(signal_number, SIG_DFL);
            execl(RAILBLOCKS_BINARY, "railblocks", "book", source.c_str(), "-o", (folder + "/x.pdf").c_str(),
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        close(started[1]);
        // The browser's line, or the end of the pipe once the run and everything it started have ended.
        std::string line;
        char c = 0;
        while (read(started[0], &c, 1) == 1 && c != '\n') {
            line += c;
        }
        close(started[0]);
        int status = 0;
        ASSERT_FALSE(line.empty()) << "the run ended before its browser started: "
                                   << (waitpid(run, &status, 0) == run ? status : -1);
        std::istringstream where(line);
        pid_t browser = 0;
        std::string home;
        where >> browser >> home;
        ASSERT_EQ(kill(run, signal_number), 0);
        ASSERT_EQ(waitpid(run, &status, 0), run);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number)
            << signal_number << " " << status;
        EXPECT_NE(kill(browser, 0), 0) << "the browser still runs";
        EXPECT_FALSE(std::filesystem::exists(home)) << home;
        EXPECT_TRUE(std::filesystem::is_empty(folder + "/tmp"));
        EXPECT_FALSE(std::filesystem::exists(folder + "/x.pdf"));
    }
    std::filesystem::remove_all(folder);
}

TEST(Print, TheBookPrintsEveryLabelAndSmallBlocksShareAPage)
{
    NEED_CHROMIUM();
    std::string folder = make_session_folder();
    // A copy of its own: a run that reads a data file holds it while it reads.
    std::string source = folder + "/layout.dat";
    write_whole_file(source, read_whole_file(std::string(RAILBLOCKS_SOURCE_DIR) + "/docs/layout.dat"));
    std::string book = folder + "/book.html";
    ASSERT_EQ(
        std::system((std::string(RAILBLOCKS_BINARY) + " book '" + source + "' -o '" + book + "'").c_str()),
        0);
    // The flags keep a closed network from being asked; as root Chromium needs --no-sandbox.
    std::string chromium =
        "chromium --headless --disable-gpu --disable-background-networking --disable-component-update "
        "--disable-sync --no-first-run --user-data-dir='" +
        folder + "/profile'" + (geteuid() == 0 ? " --no-sandbox" : "");
    run(chromium + " --no-pdf-header-footer --print-to-pdf='" + folder + "/book.pdf' 'file://" + book + "'");
    ASSERT_TRUE(std::filesystem::exists(folder + "/book.pdf"));
    std::string info = run("pdfinfo '" + folder + "/book.pdf'");
    EXPECT_NE(info.find("Pages:           2\n"), std::string::npos)
        << info; // the head and table; MAIN and YARD
    std::string text = run("pdftotext -layout '" + folder + "/book.pdf' -");
    test_pool pool;
    block* list = load_bytes(&pool, read_whole_file(source));
    for (const block* owner : {list, find_block("YARD", list)}) {
        ASSERT_NE(owner, nullptr);
        for (const drawing_label& label : draw_labelled(owner).labels) {
            EXPECT_NE(text.find(plain(label.text)), std::string::npos) << label.text;
        }
    }
    EXPECT_NE(text.find("Layout book"), std::string::npos);
    std::filesystem::remove_all(folder);
}
