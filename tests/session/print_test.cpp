// The layout book in a real browser: headless Chromium prints the book of
// docs/layout.dat to PDF, a page for the head and the table and one for each
// block, and every label of the drawings is in the PDF's text.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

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

} // namespace

TEST(Print, TheBookPrintsAPageABlockWithEveryLabel)
{
    SKIP_UNDER_LAUNCHER("Chromium runs on this machine");
    if (run("command -v chromium").empty() || run("command -v pdfinfo").empty()) {
        if (std::getenv("RAILBLOCKS_REQUIRE_CHROMIUM") != nullptr) {
            FAIL() << "chromium and poppler-utils are needed, and RAILBLOCKS_REQUIRE_CHROMIUM is set";
        }
        GTEST_SKIP() << "chromium or pdfinfo (poppler-utils) is not installed";
    }
    std::string folder = make_session_folder();
    std::string source = std::string(RAILBLOCKS_SOURCE_DIR) + "/docs/layout.dat";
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
    EXPECT_NE(info.find("Pages:           3\n"), std::string::npos) << info; // the head and table, MAIN, YARD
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
