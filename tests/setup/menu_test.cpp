// SPDX-License-Identifier: MIT
// The menu on an 80x25 pseudo-terminal: toggles, the number entry, the quit keys and the keys
// that do nothing. After every key the cursor is back on row 5, column 24 with attributes reset.

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "tests/setup/setup_run.hpp"
#include "tests/support/cases.hpp"

namespace setup_test {
namespace {

using support::PrintTo;

using namespace support::colours;

std::string padded(std::string_view text, std::size_t width) {
    std::string cells(text);
    cells.resize(width, ' ');
    return cells;
}

// Setup waiting for its first key, on a file of the given settings.
class SetupMenu : public testing::Test {
protected:
    void start(std::string_view settings) {
        directory.write("VELMORA.INI", settings);
        setup = std::make_unique<SetupOnTerminal>(directory);
        ASSERT_TRUE(setup->await_menu()) << setup->screen()->dump();
    }

    // The cursor where every key leaves it, with the attributes reset.
    void expect_parked(std::string_view after) {
        int column = 0, row = 0;
        const support::Cell pen = pen_at_cursor(setup->output(), column, row);
        EXPECT_EQ(column, 24) << "after " << after;
        EXPECT_EQ(row, 5) << "after " << after;
        EXPECT_EQ(pen.foreground, white) << "after " << after;
        EXPECT_EQ(pen.background, black) << "after " << after;
        EXPECT_FALSE(pen.bold) << "after " << after << "\n" << setup->screen()->dump();
    }

    // Row 22: the text in bold white from column 1, the rest of the bar blank, all on blue.
    void expect_status(std::string_view text) {
        const auto screen = setup->screen();
        EXPECT_EQ(screen->text(22), padded(text, 80)) << screen->dump();
        for (int column = 1; column <= 80; ++column)
            EXPECT_EQ(screen->cell(column, 22).background, blue) << "column " << column;
        for (int column = 1; column <= static_cast<int>(text.size()); ++column) {
            EXPECT_EQ(screen->cell(column, 22).foreground, white) << "column " << column;
            EXPECT_TRUE(screen->cell(column, 22).bold) << "column " << column;
        }
    }

    // A TRUE/FALSE cell: TRUE in green, FALSE in bold green.
    void expect_value(int row, bool value) {
        const auto screen = setup->screen();
        EXPECT_EQ(screen->text(row, 67, 71), value ? "TRUE " : "FALSE") << screen->dump();
        EXPECT_EQ(screen->cell(67, row).foreground, green);
        EXPECT_EQ(screen->cell(67, row).bold, !value);
    }

    // Quits with q and gives the saved file.
    std::string quit_and_read() {
        const auto finish = setup->finish_with("q");
        EXPECT_TRUE(finish && finish->exit_code == 0) << setup->screen()->dump();
        return directory.read("VELMORA.INI");
    }

    support::DoorDirectory directory;
    std::unique_ptr<SetupOnTerminal> setup;
};

struct Toggle {
    const char* name;
    std::string key;
    int row;
    std::string status;
    std::string saved;  // after two presses from 5 5 5 5 5 5 3
};

// Failure messages name the case rather than dump its bytes.
const Toggle toggles[] = {
    {"Fancy", "1", 7, "Recommended at TRUE, old way is obsolete.", "1 5 5 5 5 5 3"},
    {"PauseAfter", "2", 8, "Recommended at TRUE with Fancy Display.", "5 1 5 5 5 5 3"},
    {"TimeDate", "3", 9,
     "Adds a little clutter to non-fancy screen, goes well with fancy turned on.",
     "5 5 1 5 5 5 3"},
    {"ClearBefore", "4", 10, "Default with fancy set to TRUE.", "5 5 5 1 5 5 3"},
    {"PauseBefore", "5", 11, "Very helpful with fancy set at TRUE.", "5 5 5 5 1 5 3"},
    {"ColorShift", "6", 12, "Very futuristic and smooth look added with it set to TRUE.",
     "5 5 5 5 5 1 3"},
};

class SetupMenuToggle : public SetupMenu, public testing::WithParamInterface<Toggle> {};

// A 5 from the file shows TRUE; the key turns it FALSE, then TRUE again, and 1 is stored.
TEST_P(SetupMenuToggle, FlipsTheCellAndShowsItsText) {
    const Toggle& toggle = GetParam();
    start("5 5 5 5 5 5 3");
    expect_value(toggle.row, true);

    ASSERT_TRUE(setup->press(toggle.key)) << setup->screen()->dump();
    expect_status(toggle.status);
    expect_value(toggle.row, false);
    expect_parked("the first press");

    ASSERT_TRUE(setup->press(toggle.key)) << setup->screen()->dump();
    expect_status(toggle.status);
    expect_value(toggle.row, true);
    expect_parked("the second press");

    EXPECT_EQ(quit_and_read(), toggle.saved);
}

INSTANTIATE_TEST_SUITE_P(Keys, SetupMenuToggle, testing::ValuesIn(toggles),
                         support::case_name);

TEST_F(SetupMenu, ShorterStatusTextLeavesNoTraceOfLongerOne) {
    start("0 0 0 0 0 0 3");
    ASSERT_TRUE(setup->press("3"));
    ASSERT_TRUE(setup->press("4"));
    expect_status("Default with fancy set to TRUE.");
}

struct NumberEntry {
    const char* name;
    std::string typed;   // as keys on the terminal, Enter as CR
    std::string shown;   // in the value cell afterwards
    std::string saved;   // from 1 1 0 1 0 1 3
};

// Failure messages name the case rather than dump its bytes.
const NumberEntry number_entries[] = {
    {"TwelveOverThree", "12\r", "12", "1 1 0 1 0 1 12"},
    {"MinusTwo", "-2\r", "-2", "1 1 0 1 0 1 -2"},
    {"Zero", "0\r", "0", "1 1 0 1 0 1 0"},
    {"LettersKeepOldValue", "abc\r", "3", "1 1 0 1 0 1 3"},
    // Had the empty lines ended the entry, "12" would have reached the menu as keys 1 and 2.
    {"EnterAloneKeepsWaiting", "\r\r12\r", "12", "1 1 0 1 0 1 12"},
    // The rest of the line is dropped: the 3 does not toggle and the q does not quit.
    {"RestOfLineIsNotKeys", "12 3 q\r", "12", "1 1 0 1 0 1 12"},
    {"RestOfNonNumberIsNotKeys", "x1\r", "3", "1 1 0 1 0 1 3"},
};

class SetupMenuNumber : public SetupMenu, public testing::WithParamInterface<NumberEntry> {};

TEST_P(SetupMenuNumber, StoresWhatTheEntryYields) {
    const NumberEntry& entry = GetParam();
    start("1 1 0 1 0 1 3");
    ASSERT_TRUE(setup->start_number_entry()) << setup->screen()->dump();
    {
        const auto screen = setup->screen();
        EXPECT_EQ(screen->text(22, 1, 53), "Enter in how many Velmora data files you wish to use.");
        EXPECT_EQ(screen->text(13, 67, 69), "   ") << screen->dump();
        EXPECT_EQ(screen->cell(67, 13).background, blue);
        EXPECT_EQ(screen->cell(69, 13).background, blue);
        EXPECT_EQ(screen->cursor(), std::make_pair(67, 13));
    }

    ASSERT_TRUE(setup->type_line(entry.typed)) << setup->screen()->dump();
    const auto screen = setup->screen();
    // Four cells are blanked after the entry; a longer echo may stay beyond them.
    EXPECT_EQ(screen->text(13, 67, 70), padded(entry.shown, 4)) << screen->dump();
    EXPECT_EQ(screen->cell(67, 13).foreground, green);
    EXPECT_FALSE(screen->cell(67, 13).bold);
    EXPECT_EQ(screen->cell(67, 13).background, black);
    expect_status("*** REMEMBER numeration begins w/0 (ie 3 data files is VELMORA.0-VELMORA.2)!");
    expect_parked("the entry");

    EXPECT_EQ(quit_and_read(), entry.saved);
}

INSTANTIATE_TEST_SUITE_P(Typed, SetupMenuNumber, testing::ValuesIn(number_entries),
                         support::case_name);

// The digits appear in the field as they are typed, bold on blue, before Enter.
TEST_F(SetupMenu, NumberEntryEchoesInTheField) {
    start("1 1 0 1 0 1 3");
    ASSERT_TRUE(setup->start_number_entry());
    setup->session().send("45");
    const bool echoed = setup->session().read_until(
        [](const std::string& seen) { return render(seen)->text(13, 67, 68) == "45"; });
    const auto screen = setup->screen();
    ASSERT_TRUE(echoed) << screen->dump();
    EXPECT_EQ(screen->cell(67, 13).background, blue);
    EXPECT_TRUE(screen->cell(67, 13).bold);
    ASSERT_TRUE(setup->type_line("\r"));
    EXPECT_EQ(quit_and_read(), "1 1 0 1 0 1 45");
}

struct QuitKey {
    const char* name;
    std::string key;
};

// Failure messages name the case rather than dump its bytes.
const QuitKey quit_keys[] = {{"LowerQ", "q"}, {"UpperQ", "Q"}};

class SetupMenuQuit : public SetupMenu, public testing::WithParamInterface<QuitKey> {};

// Quitting saves, tells so on the status line, and leaves the cursor at the start of row 23
// with normal attributes.
TEST_P(SetupMenuQuit, SavesAndEndsBelowTheStatusLine) {
    start(sample_settings);
    ASSERT_TRUE(setup->press("1"));
    const auto finish = setup->finish_with(GetParam().key);
    ASSERT_TRUE(finish.has_value()) << "setup did not end:\n" << setup->screen()->dump();
    EXPECT_EQ(finish->exit_code, 0);
    EXPECT_EQ(directory.read("VELMORA.INI"), "0 0 1 0 5 1 3");
    EXPECT_EQ(directory.listing(), "VELMORA.INI");

    expect_status(saved_text);
    const std::string& output = setup->output();
    EXPECT_LT(output.find(deleting_text), output.find(saved_text));
    int column = 0, row = 0;
    const support::Cell pen = pen_at_cursor(output, column, row);
    EXPECT_EQ(column, 1);
    EXPECT_EQ(row, 23);
    EXPECT_EQ(pen.foreground, white);
    EXPECT_EQ(pen.background, black);
    EXPECT_FALSE(pen.bold) << setup->screen()->dump();
}

INSTANTIATE_TEST_SUITE_P(Keys, SetupMenuQuit, testing::ValuesIn(quit_keys),
                         support::case_name);

struct IdleKey {
    const char* name;
    std::string key;
};

// Failure messages name the case rather than dump its bytes.
const IdleKey idle_keys[] = {
    {"Escape", "\e"},           {"Enter", "\r"},           {"Zero", "0"},
    {"Eight", "8"},             {"Nine", "9"},             {"LetterX", "x"},
    {"UpperA", "A"},            {"Space", " "},            {"CursorUp", "\e[A"},
    // Cursor and function keys whose sequences hold menu digits.
    {"Home", "\e[1~"},          {"PageUp", "\e[5~"},       {"F5", "\e[15~"},
    {"LinuxConsoleF1", "\e[[A"}, {"KeypadF1", "\eOP"},
};

class SetupMenuIdleKey : public SetupMenu, public testing::WithParamInterface<IdleKey> {};

TEST_P(SetupMenuIdleKey, ChangesNothing) {
    start(sample_settings);
    const std::string before = snapshot(*setup->screen());
    ASSERT_TRUE(setup->press(GetParam().key)) << setup->screen()->dump();
    EXPECT_EQ(snapshot(*setup->screen()), before) << setup->screen()->dump();
    expect_parked(GetParam().name);
    EXPECT_EQ(quit_and_read(), sample_settings);
}

INSTANTIATE_TEST_SUITE_P(Keys, SetupMenuIdleKey, testing::ValuesIn(idle_keys),
                         support::case_name);

}  // namespace
}  // namespace setup_test
