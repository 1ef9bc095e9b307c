// SPDX-License-Identifier: MIT
// The static setup screen: its exact bytes, and what it shows on an 80x25 terminal after the
// first paint of the items and values.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/setup/setup_run.hpp"
#include "tests/support/cases.hpp"

namespace setup_test {
namespace {

using support::PrintTo;

// count copies of glyph.
std::string run(int count, std::string_view glyph) {
    std::string text;
    for (int copy = 0; copy < count; ++copy) text += glyph;
    return text;
}

// Bytes on the wire for a piece of UTF-8 art: one per code point.
std::size_t byte_count(std::string_view utf8) {
    std::size_t count = 0;
    for (unsigned char byte : utf8) count += (byte & 0xC0) != 0x80;
    return count;
}

// The nineteen strings of the static screen, built from the layout's segments, as UTF-8.
std::vector<std::string> static_screen_strings() {
    std::vector<std::string> strings;
    strings.push_back("\e[40m\e[2J\e[H\e[0;1;30m┌" + run(78, "─") +
                      "┐\e[2;1H│ \e[34mVelmo\e[0;36mr\e[1;34ma\e[56C\e[0;31mC\e[1monfiguration "
                      "\e[30m│\e[3;1H└" +
                      run(78, "─") + "┘\e[4;1H\n");
    strings.push_back("\e[23C\e[36mPress Corresponding # to Toggle\n");
    strings.push_back("\e[7C\e[33m┌" + run(4, "─") + "┬" + run(51, "─") + "┬" + run(7, "─") + "┐\n");
    strings.push_back("\e[7C│    │\e[51C│\e[7C│\e[36m▄\n");
    for (int row = 8; row <= 19; ++row)
        strings.push_back("\e[7C\e[33m│    │\e[51C│\e[7C│\e[36m█\n");
    strings.push_back("\e[7C\e[33m└" + run(4, "─") + "┴" + run(51, "─") + "┴" + run(7, "─") +
                      "┘\e[36m█\n");
    strings.push_back("\e[9C" + run(65, "▀") + "\n");
    strings.push_back("\e[44m" + run(80, " ") + "\e[0m\n");
    return strings;
}

// What reaches the far end: every LF as CR LF.
std::string on_the_wire(std::string_view text) {
    std::string wire;
    for (char byte : text) {
        if (byte == '\n') wire += '\r';
        wire += byte;
    }
    return wire;
}

TEST(SetupStaticScreenBytes, AreTheNineteenStringsThenResetAndPark) {
    const std::vector<std::string> strings = static_screen_strings();
    ASSERT_EQ(strings.size(), 19u);
    ASSERT_EQ(byte_count(strings[0]), 264u);

    support::DoorDirectory directory;
    directory.write("VELMORA.INI", sample_settings);
    // Keys piped in: standard output is a pipe, so the bytes are exactly the program's.
    const support::Result result = support::run_piped(setup_launch(directory), "q");
    const std::string shown = support::cp437_to_utf8(result.output);

    std::size_t at = 0;
    for (std::size_t index = 0; index < strings.size(); ++index) {
        const std::string expected = on_the_wire(strings[index]);
        ASSERT_EQ(shown.substr(at, expected.size()), expected) << "string " << index + 1;
        at += expected.size();
    }
    EXPECT_EQ(shown.substr(at, 11), "\e[0m\e[5;24H") << "after the nineteen strings";
    // String 1 on the wire: its 264 bytes and the CR before its one LF.
    EXPECT_EQ(support::cp437_to_utf8(result.output.substr(0, 265)), on_the_wire(strings[0]));
}

// A rectangle of the screen with one glyph text per row and the colours every cell must have;
// -1 leaves the foreground unchecked (blank cells).
struct Region {
    const char* name;
    int first_row, last_row;
    int first_column, last_column;
    std::string text;
    int foreground;
    int background;
    bool bold;
};

// Failure messages name the case rather than dump its bytes.
constexpr int any = -1;
using namespace support::colours;

const std::string table_top = "┌" + run(4, "─") + "┬" + run(51, "─") + "┬" + run(7, "─") + "┐";
const std::string table_bottom = "└" + run(4, "─") + "┴" + run(51, "─") + "┴" + run(7, "─") + "┘";

// Settings 1 0 1 0 5 1 3: TRUE, FALSE, TRUE, FALSE, TRUE (from 5), TRUE, 3.
const Region regions[] = {
    {"TitleTopBorder", 1, 1, 1, 80, "┌" + run(78, "─") + "┐", black, black, true},
    {"TitleLeftSide", 2, 2, 1, 1, "│", black, black, true},
    {"TitleBlankAfterSide", 2, 2, 2, 2, " ", any, black, false},
    {"NameFirstFive", 2, 2, 3, 7, "Velmo", blue, black, true},
    {"NameSixth", 2, 2, 8, 8, "r", cyan, black, false},
    {"NameSeventh", 2, 2, 9, 9, "a", blue, black, true},
    {"TitleGap", 2, 2, 10, 65, run(56, " "), any, black, false},
    {"ConfigurationInitial", 2, 2, 66, 66, "C", red, black, false},
    {"ConfigurationRest", 2, 2, 67, 79, "onfiguration ", red, black, true},
    {"TitleRightSide", 2, 2, 80, 80, "│", black, black, true},
    {"TitleBottomBorder", 3, 3, 1, 80, "└" + run(78, "─") + "┘", black, black, true},
    {"RowFourBlank", 4, 4, 1, 80, run(80, " "), any, black, false},
    {"RowFiveBeforeHint", 5, 5, 1, 23, run(23, " "), any, black, false},
    {"ToggleHint", 5, 5, 24, 54, "Press Corresponding # to Toggle", cyan, black, true},
    {"RowFiveAfterHint", 5, 5, 55, 80, run(26, " "), any, black, false},
    {"TableTopBorder", 6, 6, 8, 73, table_top, yellow, black, true},
    {"TableLeftSide", 7, 19, 8, 8, "│", yellow, black, true},
    {"TableKeyDivider", 7, 19, 13, 13, "│", yellow, black, true},
    {"TableValueDivider", 7, 19, 65, 65, "│", yellow, black, true},
    {"TableRightSide", 7, 19, 73, 73, "│", yellow, black, true},
    {"TableBottomBorder", 20, 20, 8, 73, table_bottom, yellow, black, true},
    {"ShadowTop", 7, 7, 74, 74, "▄", cyan, black, true},
    {"ShadowRight", 8, 20, 74, 74, "█", cyan, black, true},
    {"ShadowBottom", 21, 21, 10, 74, run(65, "▀"), cyan, black, true},
    {"LeftOfTable", 6, 21, 1, 7, run(7, " "), any, black, false},
    {"RightOfShadow", 6, 21, 75, 80, run(6, " "), any, black, false},
    {"EmptyKeyCells", 15, 19, 9, 12, run(4, " "), any, black, false},
    {"EmptyLabelCells", 15, 19, 14, 64, run(51, " "), any, black, false},
    {"EmptyValueCells", 14, 19, 66, 72, run(7, " "), any, black, false},
    {"StatusBar", 22, 22, 1, 80, run(80, " "), any, blue, true},
    {"BelowStatusBar", 23, 25, 1, 80, run(80, " "), any, black, false},
    {"KeyLabel1", 7, 7, 10, 11, " 1", magenta, black, false},
    {"KeyLabel6", 12, 12, 10, 11, " 6", magenta, black, false},
    {"KeyLabel7", 13, 13, 10, 11, " 7", magenta, black, false},
    {"KeyLabelQ", 14, 14, 10, 11, " Q", magenta, black, false},
    {"Label1", 7, 7, 15, 33, "Fancy Quote Display", cyan, black, false},
    {"Label2", 8, 8, 15, 31, "Pause After Quote", cyan, black, false},
    {"Label3", 9, 9, 15, 34, "Time/Date with Quote", cyan, black, false},
    {"Label4", 10, 10, 15, 39, "Clear Screen Before Quote", cyan, black, false},
    {"Label5", 11, 11, 15, 32, "Pause Before Quote", cyan, black, false},
    {"Label6", 12, 12, 15, 49, "Funny Case Dependent Color Shifting", cyan, black, false},
    {"Label7", 13, 13, 15, 42, "Number of Velmora Data Files", cyan, black, false},
    {"LabelQ", 14, 14, 15, 40, "Quit Velmora Configuration", cyan, black, false},
    {"Value1True", 7, 7, 67, 71, "TRUE ", green, black, false},
    {"Value2False", 8, 8, 67, 71, "FALSE", green, black, true},
    {"Value3True", 9, 9, 67, 71, "TRUE ", green, black, false},
    {"Value4False", 10, 10, 67, 71, "FALSE", green, black, true},
    {"Value5FromFiveIsTrue", 11, 11, 67, 71, "TRUE ", green, black, false},
    {"Value6True", 12, 12, 67, 71, "TRUE ", green, black, false},
    {"FileCount", 13, 13, 67, 67, "3", green, black, false},
    {"AfterFileCount", 13, 13, 68, 72, run(5, " "), any, black, false},
};

// One run of setup for all regions: the screen as it stands while the first key is awaited.
class SetupScreen : public testing::TestWithParam<Region> {
protected:
    static void SetUpTestSuite() {
        support::DoorDirectory directory;
        directory.write("VELMORA.INI", sample_settings);
        SetupOnTerminal setup(directory);
        waiting = setup.await_menu();
        output = new std::string(setup.output());
        setup.finish_with("q");
    }
    static void TearDownTestSuite() { delete output; }

    static inline bool waiting = false;
    static inline std::string* output = nullptr;
};

TEST_P(SetupScreen, ShowsTheLayout) {
    ASSERT_TRUE(waiting) << "setup never waited for a key:\n" << render(*output)->dump();
    const Region& region = GetParam();
    const auto screen = render(*output);
    for (int row = region.first_row; row <= region.last_row; ++row) {
        EXPECT_EQ(screen->text(row, region.first_column, region.last_column), region.text)
            << "row " << row << "\n" << screen->dump();
        for (int column = region.first_column; column <= region.last_column; ++column) {
            const support::Cell cell = screen->cell(column, row);
            if (region.foreground != any) {
                EXPECT_EQ(cell.foreground, region.foreground) << "column " << column << ", row " << row;
            }
            EXPECT_EQ(cell.background, region.background) << "column " << column << ", row " << row;
            if (cell.glyph != " ") {
                EXPECT_EQ(cell.bold, region.bold) << "column " << column << ", row " << row;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Regions, SetupScreen, testing::ValuesIn(regions),
                         support::case_name);

TEST(SetupScreenCursor, WaitsOnTheHint) {
    support::DoorDirectory directory;
    directory.write("VELMORA.INI", sample_settings);
    SetupOnTerminal setup(directory);
    ASSERT_TRUE(setup.await_menu()) << setup.screen()->dump();
    const auto screen = setup.screen();
    EXPECT_EQ(screen->cursor(), std::make_pair(24, 5)) << screen->dump();
}

// Most terminals leave the cursor where it was on a clear: the page must place its top border
// itself, wherever the shell's prompt left the cursor.
TEST(SetupStaticScreen, LooksTheSameWhereverTheCursorStood) {
    support::DoorDirectory directory;
    directory.write("VELMORA.INI", sample_settings);
    SetupOnTerminal setup(directory);
    ASSERT_TRUE(setup.await_menu()) << setup.screen()->dump();
    const auto from_top = setup.screen();
    support::Screen from_row_15(25, 80);
    from_row_15.feed("$ ./setup\r\n\e[15;1H");
    from_row_15.feed(setup.output());
    EXPECT_EQ(from_row_15.differences(*from_top), "") << from_row_15.dump();
    EXPECT_EQ(from_row_15.text(1), "┌" + run(78, "─") + "┐") << from_row_15.dump();
}

}  // namespace
}  // namespace setup_test
