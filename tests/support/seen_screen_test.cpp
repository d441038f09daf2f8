#include "support/seen_screen.h"

#include <gtest/gtest.h>

// The escapes two versions of tmux write for one screen, and changes a
// person would see.
TEST(AsSeen, TheSameScreenWrittenByTwoTmuxesIsOneAndEveryVisibleChangeShows)
{
    // A green run at a line's end, closed there (tmux 3.5) or at the next line's start (3.3).
    const std::string closed_at_end = "  \x1b[32m\xe2\xa0\xa4\xe2\xa0\xa4\x1b[39m\n  \x1b[32mx\x1b[39m\n";
    const std::string closed_next = "  \x1b[32m\xe2\xa0\xa4\xe2\xa0\xa4\n\x1b[39m  \x1b[32mx\n\x1b[39m";
    EXPECT_EQ(as_seen(closed_at_end), as_seen(closed_next));
    EXPECT_EQ(as_seen(closed_at_end), "  \x1b[0;32m\xe2\xa0\xa4\xe2\xa0\xa4\n  \x1b[0;32mx\n");

    struct {
        const char* one;
        const char* other;
        bool same;
    } cases[] = {
        {"a\x1b[0mb", "ab", true},                               // a reset where nothing was set
        {"\x1b[32m a", " \x1b[32ma", true},                      // a colour on a blank does not show
        {"\x1b[7m a", " \x1b[7ma", false},                       // reverse video does
        {"\x1b[44m a", " \x1b[44ma", false},                     // and so does a background
        {"ab   ", "ab", true},                                   // blanks at a line's end
        {"\x1b[7mab \x1b[0m", "\x1b[7mab", false},               // unless they are reversed
        {"\x1b[1;32mab", "\x1b[32m\x1b[1mab", true},             // one escape or two
        {"\x1b[1mab\x1b[22mc", "\x1b[1mabc", false},             // bold ended
        {"\x1b[38;5;208ma\x1b[39mb", "\x1b[38;5;208mab", false}, // a 256-colour run ended
        {"\x1b[31ma", "\x1b[32ma", false},
        {"\x1b[31ma\n\x1b[0mb", "\x1b[31ma\nb", false}, // a colour carried to the next line
    };
    for (const auto& c : cases) {
        EXPECT_EQ(as_seen(c.one) == as_seen(c.other), c.same) << c.one << " / " << c.other;
    }
}
