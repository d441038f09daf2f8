// The editor's forms without a terminal: a value edited as a shell edits a
// line, coded fields shown and stepped as words, and a wrong value judged
// as soon as its field is left.
#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "blocks/fields.h"
#include "editor/editor_form.h"
#include "editor/editor_keymap.h"
#include "editor/line_editing.h"

namespace {

constexpr int ctrl(char c)
{
    return c & 0x1F;
}

// The keys of a string, one a character.
std::vector<int> typed(const std::string& text)
{
    return {text.begin(), text.end()};
}

block main_block()
{
    block record{};
    std::snprintf(record.name, sizeof record.name, "MAIN");
    record.length = 1234.5F;
    std::snprintf(record.unit, sizeof record.unit, "FEET");
    record.through_signal = 0;
    record.through_speed = 40;
    record.through_direction = 2;
    record.cross = {1, 1, 20, 0};
    return record;
}

int field_index(const form_view& form, const char* name)
{
    for (std::size_t i = 0; i < form.labels.size(); ++i) {
        if (form.labels[i] == name) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

} // namespace

TEST(LineEditing, KeysEditAsAShellDoes)
{
    struct edit_case {
        const char* start;
        bool fresh;
        std::vector<int> keys;
        const char* text;
        std::size_t caret;
    };
    const std::vector<edit_case> cases = {
        {"meters", true, typed("FEET"), "FEET", 4},         // a fresh value is replaced
        {"meters", false, typed("x"), "metersx", 7},        // else typed at the caret
        {"500.00", true, {KEY_CODE_BACKSPACE}, "500.0", 5}, // Backspace edits in place
        {"500.00", false, {127, ctrl('H')}, "500.", 4},     // as the terminal may send it
        {"500.00",
         true,
         {KEY_CODE_LEFT, KEY_CODE_LEFT, KEY_CODE_LEFT, '9'},
         "5009.00",
         4}, // moving keeps the value
        {"500.00", true, {KEY_CODE_HOME, '1'}, "1500.00", 1},
        {"500.00", true, {ctrl('A'), KEY_CODE_DELETE, ctrl('E'), '5'}, "00.005", 6},
        {"500.00", true, {KEY_CODE_LEFT, KEY_CODE_LEFT, ctrl('U')}, "00", 0},
        {"500.00", true, {KEY_CODE_LEFT, KEY_CODE_LEFT, ctrl('K')}, "500.", 4},
        {"left to right", true, {ctrl('W')}, "left to ", 8},
        {"left to  ", true, {ctrl('W')}, "left ", 5}, // blanks, then the word
        {"word", true, {ctrl('W')}, "", 0},           // back to the start
        {"", true, {KEY_CODE_BACKSPACE, KEY_CODE_LEFT, KEY_CODE_DELETE, ctrl('W')}, "", 0}, // nothing to take
        {"ab", false, {KEY_CODE_RIGHT, KEY_CODE_RIGHT, KEY_CODE_END, 'c'}, "abc", 3},
    };
    for (const edit_case& c : cases) {
        line_edit line = line_of(c.start, c.fresh);
        for (int key : c.keys) {
            EXPECT_TRUE(line_edit_key(&line, key)) << c.start << " key " << key;
        }
        EXPECT_EQ(line.text, c.text) << c.start;
        EXPECT_EQ(line.caret, c.caret) << c.start;
        EXPECT_FALSE(line.fresh) << c.start;
    }
    line_edit line = line_of("x", true);
    EXPECT_FALSE(line_edit_key(&line, KEY_CODE_OTHER)); // no key of a line: untouched
    EXPECT_TRUE(line.fresh);
}

TEST(EditorForm, CodedFieldsAreWordsThatSpaceAndTheArrowsStepThrough)
{
    block record = main_block();
    form_view form = form_of(&record, "Block MAIN");
    struct shown_case {
        const char* field;
        const char* value;
        std::vector<std::string> choices;
    };
    const std::vector<shown_case> cases = {
        {"length", "1234.50", {}},
        {"unit", "FEET", {"FEET", "METER"}},
        {"through_signal", "ABS", {"CTC", "ABS"}},
        {"through_speed", "40", {}},
        {"through_direction", "right to left", {"left to right", "right to left", "both directions", "0"}},
        {"cross_exists", "yes", {"yes", "no"}},
        {"cross_signal", "CTC", {"CTC", "ABS"}},
        {"cross_direction", "0", {"top to bottom", "bottom to top", "both directions", "0"}},
        {"left_to_top_exists", "no", {"yes", "no"}},
    };
    for (const shown_case& c : cases) {
        int at = field_index(form, c.field);
        ASSERT_GE(at, 0) << c.field;
        EXPECT_EQ(form.values[static_cast<std::size_t>(at)], c.value) << c.field;
        EXPECT_EQ(form.choices[static_cast<std::size_t>(at)], c.choices) << c.field;
    }
    // To the direction: Space steps on, round past the last; Left steps back.
    int direction = field_index(form, "through_direction");
    for (int i = 0; i < direction; ++i) {
        EXPECT_EQ(form_key(&form, '\t'), FORM_GOES_ON);
    }
    EXPECT_EQ(form.track, 0); // the through track is marked on the diagram
    for (const char* expected : {"both directions", "0", "left to right"}) {
        EXPECT_EQ(form_key(&form, ' '), FORM_GOES_ON);
        EXPECT_EQ(form.values[static_cast<std::size_t>(direction)], expected);
    }
    EXPECT_EQ(form_key(&form, KEY_CODE_LEFT), FORM_GOES_ON);
    EXPECT_EQ(form.values[static_cast<std::size_t>(direction)], "0");
    // Only what changed is taken, as the words the commands take.
    std::vector<field_value> changed = form_changes(&form, &record);
    ASSERT_EQ(changed.size(), 1U);
    EXPECT_EQ(changed[0].field, "through_direction");
    EXPECT_EQ(changed[0].value, "0");
    EXPECT_EQ(form_key(&form, '\n'), FORM_TAKE);
    EXPECT_EQ(form_key(&form, 27), FORM_LEAVE);
    // A value that is none of the words (a hand-edited file's): Space goes to the first, Left to the last.
    for (const auto& [key, expected] : {std::pair<int, const char*>{' ', "CTC"}, {KEY_CODE_LEFT, "ABS"}}) {
        block odd = main_block();
        odd.through_signal = 7;
        form_view seven = form_of(&odd, "Block MAIN");
        int signal = field_index(seven, "through_signal");
        EXPECT_EQ(seven.values[static_cast<std::size_t>(signal)], "7");
        while (seven.current != signal) {
            form_key(&seven, '\t');
        }
        form_key(&seven, key);
        EXPECT_EQ(seven.values[static_cast<std::size_t>(signal)], expected) << key;
        // The word stepped to is marked whole: what is typed next replaces it.
        EXPECT_TRUE(seven.fresh);
        form_key(&seven, '1');
        EXPECT_EQ(seven.values[static_cast<std::size_t>(signal)], "1") << key;
    }
}

TEST(EditorForm, AWrongValueIsSaidWhenItsFieldIsLeftAndTheRefusalNamesItsField)
{
    block record = main_block();
    form_view form = form_of(&record, "Block MAIN");
    int speed = field_index(form, "through_speed");
    while (form.current != speed) {
        form_key(&form, KEY_CODE_DOWN);
    }
    EXPECT_TRUE(form.fresh);
    for (int key : typed("75")) {
        form_key(&form, key);
    }
    EXPECT_EQ(form.values[static_cast<std::size_t>(speed)], "75"); // replaced, not "4075"
    EXPECT_TRUE(form.error.empty());
    form_key(&form, '\t');
    EXPECT_EQ(form.error, "through_speed: '75' is outside 5 to 60");
    EXPECT_EQ(form.error_field, speed);
    // A good value mends it when that field is left again.
    form_key(&form, KEY_CODE_BACK_TAB);
    EXPECT_EQ(form.current, speed);
    form_key(&form, KEY_CODE_BACKSPACE);
    form_key(&form, KEY_CODE_BACKSPACE);
    form_key(&form, '4');
    form_key(&form, '5');
    form_key(&form, KEY_CODE_UP);
    EXPECT_TRUE(form.error.empty());
    EXPECT_EQ(form.error_field, -1);
    // A refusal of the whole form goes to the field it names, ready to be typed over.
    form_refused(&form, "cross_speed: '0' is outside 5 to 60");
    EXPECT_EQ(form.labels[static_cast<std::size_t>(form.current)], "cross_speed");
    EXPECT_TRUE(form.fresh);
    EXPECT_EQ(form.error_field, form.current);
    // Tab reaches every field of a track that is there, and goes round; Shift-Tab goes round back. The
    // values of a side track that is not there are passed by, until its "exists" says yes.
    while (form.current != 0) {
        form_key(&form, '\t');
    }
    std::vector<std::string> visited;
    do {
        visited.push_back(form.labels[static_cast<std::size_t>(form.current)]);
        form_key(&form, '\t');
    } while (form.current != 0 && visited.size() < form.labels.size());
    EXPECT_EQ(visited,
              (std::vector<std::string>{"length", "unit", "through_signal", "through_speed",
                                        "through_direction", "cross_exists", "cross_signal", "cross_speed",
                                        "cross_direction", "left_to_top_exists", "right_to_top_exists",
                                        "left_to_bottom_exists", "right_to_bottom_exists"}));
    EXPECT_FALSE(form_field_absent(&form, field_index(form, "cross_speed")));
    EXPECT_TRUE(form_field_absent(&form, field_index(form, "left_to_top_speed")));
    form_key(&form, KEY_CODE_BACK_TAB);
    EXPECT_EQ(form.labels[static_cast<std::size_t>(form.current)], "right_to_bottom_exists");
    form_key(&form, ' '); // no -> yes
    EXPECT_EQ(form.values[static_cast<std::size_t>(form.current)], "yes");
    form_key(&form, '\t');
    EXPECT_EQ(form.labels[static_cast<std::size_t>(form.current)], "right_to_bottom_signal");
    form_key(&form, KEY_CODE_UP);
    form_key(&form, ' '); // yes -> no: its values are passed by again
    form_key(&form, '\t');
    EXPECT_EQ(form.current, 0);
    EXPECT_TRUE(form_field_absent(&form, field_index(form, "right_to_bottom_signal")));
    form_refused(&form, "length: '5.00' is outside 100 to 10000"); // the first field alike
    EXPECT_EQ(form.labels[static_cast<std::size_t>(form.current)], "length");
    EXPECT_EQ(form.error_field, form.current);
    // A track switched on without its values: the first value it needs.
    form_refused(&form, "left_to_top_exists=yes needs left_to_top_signal and left_to_top_speed");
    EXPECT_EQ(form.labels[static_cast<std::size_t>(form.current)], "left_to_top_signal");
    EXPECT_EQ(form.error_field, form.current);
    form_refused(&form, "cross_exists=yes needs cross_direction");
    EXPECT_EQ(form.labels[static_cast<std::size_t>(form.current)], "cross_direction");
    // A new record: only the values given are taken, none judged while empty.
    form_view fresh = form_of(nullptr, "New block SPUR");
    form_key(&fresh, '\t');
    EXPECT_TRUE(fresh.error.empty());
    for (int key : typed("M")) {
        form_key(&fresh, key);
    }
    std::vector<field_value> given = form_changes(&fresh, nullptr);
    ASSERT_EQ(given.size(), 1U);
    EXPECT_EQ(given[0].field, "unit");
    EXPECT_EQ(given[0].value, "M");
}

TEST(EditorKeys, EachCodeLeadsToTheOneRowThatNamesItAndItsAction)
{
    // The table's keys act on the editor, the form's on the form; no code leads to two rows.
    for (const editor_key& key : table_keys()) {
        for (int code : key.codes) {
            if (code != 0) {
                EXPECT_EQ(key_of(code), &key) << key.keys << ", code " << code;
            }
        }
        EXPECT_NE(key.action, nullptr) << key.keys;
        EXPECT_EQ(key.on_form, nullptr) << key.keys;
    }
    EXPECT_EQ(key_of('Z'), nullptr);
    int line_keys = 0;
    for (const editor_key& key : form_keys()) {
        for (int code : key.codes) {
            if (code != 0) {
                EXPECT_EQ(form_key_of(code), &key) << key.keys << ", code " << code;
                EXPECT_EQ(line_key_of(code), key.on_line != nullptr ? &key : nullptr) << key.keys;
            }
        }
        EXPECT_NE(key.on_form, nullptr) << key.keys;
        EXPECT_EQ(key.action, nullptr) << key.keys;
        line_keys += key.on_line != nullptr ? 1 : 0;
    }
    EXPECT_EQ(line_keys, 5) << "Left and Right, Home, End, the cuts around the caret, the cut of a word";
    // Typing is no row's: a letter, Backspace and Delete edit the value.
    EXPECT_EQ(form_key_of('Z'), nullptr);
    EXPECT_EQ(form_key_of(KEY_CODE_BACKSPACE), nullptr);
    EXPECT_EQ(line_key_of(KEY_CODE_DELETE), nullptr);
}

TEST(EditorKeys, TheKeyLineAndThePageAreLaidOutByTheTable)
{
    // The key line by rank, no two hints of a table sharing one, as many whole hints as fit.
    for (std::span<const editor_key> keys : {table_keys(), form_keys()}) {
        std::vector<int> ranks;
        for (const editor_key& key : keys) {
            if (key.hint != nullptr) {
                ranks.push_back(key.rank);
            }
        }
        std::sort(ranks.begin(), ranks.end());
        EXPECT_EQ(std::adjacent_find(ranks.begin(), ranks.end()), ranks.end());
    }
    EXPECT_EQ(key_line(table_keys(), 80),
              "q quit  s save  ? keys  Enter edit  / find  n next  u undo  ^R redo  a add");
    EXPECT_EQ(key_line(table_keys(), 14), "q quit  s save");
    EXPECT_EQ(key_line(form_keys(), 80),
              "Tab/Down next  Up back  Space choose  Enter take  Esc leave unchanged");
    // The page in two columns of 40.
    std::vector<std::string> page = key_page_lines();
    ASSERT_GE(page.size(), 3U);
    EXPECT_EQ(page[0], "railblocks edit: the keys");
    EXPECT_EQ(page[2], "Up, k               up a record         Enter, double click edit in a form");
    EXPECT_LE(page.size(), 24U);
}
