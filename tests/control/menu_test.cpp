/*
 * Types lines at main_menu through converse and checks the whole text shown, the number returned
 * and the input left over for the next reader.
 */
#include "control/menu.h"

#include <gtest/gtest.h>
#include <string>

#include "support/console.h"

static const std::string menu_text =
    "\n\n\n\n\t\t\t  Railroad Block Menu\n\t\t\t  ===================\n\n\t\t\t  1. Install Block.\n"
    "\t\t\t  2. Delete  Block.\n\t\t\t  3. Display Block.\n\t\t\t  4. Exit Program.\n\n\n\n"
    "\t\t  Enter the # of your choice and press Enter: ";

TEST(MainMenu, ShowsTheMenuAndReturnsTheNumberTyped)
{
    struct {
        std::string input;
        // A number beyond 16 bits keeps its low 16: 65537 - 65536 = 1.
        std::int16_t choice;
    } cases[] = {
        {"1\n", 1},
        {" 3\n", 3},
        {"3rd\n", 3},
        {"+1\n", 1},
        {"65537\n", 1},
        {"-1\n", -1},
        {"0\n", 0},
        {"\n", 0},
        {"abc\n", 0},
        {"", 0},
        {std::string(130, '0') + "4\n2\n", 0},
    };
    for (const auto& c : cases) {
        std::int16_t choice = -99;
        std::string rest;
        std::string output = converse(c.input, [&] {
            choice = main_menu();
            rest = rest_of_input();
        });
        EXPECT_EQ(output, menu_text) << c.input;
        EXPECT_EQ(choice, c.choice) << c.input;
        // The last case is 134 characters long: its 130 zeros hide the 4, and the rest of that
        // line must be dropped too, or it would answer the next question.
        EXPECT_EQ(rest, c.input.size() > 130 ? "2\n" : "") << c.input;
    }
}
