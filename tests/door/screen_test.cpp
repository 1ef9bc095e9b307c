// SPDX-License-Identifier: MIT
// The built door's screens as a terminal shows them: its output, under a frozen clock with
// standard input a pipe at end of file, fed to a terminal emulator of 80 columns, and each glyph,
// colour and the cursor checked where the layouts put them. Expected screens are spelled out here;
// the door's own art is never used for them.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unistd.h>
#include <utility>
#include <vector>

#include "common/screen_layout.hpp"
#include "tests/support/cases.hpp"
#include "tests/support/door_directory.hpp"
#include "tests/support/door_launch.hpp"
#include "tests/support/process.hpp"
#include "tests/support/screen.hpp"
#include "tests/support/text.hpp"

namespace {

using support::DoorDirectory;
using support::PrintTo;
using support::faults_of_text;

// ---------------------------------------------------------------------------------------------
// Looks and glyphs

using namespace support::colours;
// A part of a look that a check leaves alone (the foreground of a blank, say).
constexpr int any = -1;

struct Look {
    int foreground;
    int background;
    int bold;  // 0, 1 or any
};

constexpr Look normal(int foreground, int background = black) { return {foreground, background, 0}; }
constexpr Look bright(int foreground, int background = black) { return {foreground, background, 1}; }
constexpr Look on(int background) { return {any, background, any}; }

const Look frame = bright(black);  // the boxes' dark grey

// The glyphs of a UTF-8 text, one per screen column.
std::vector<std::string> glyphs_of(std::string_view text) {
    std::vector<std::string> glyphs;
    for (std::size_t at = 0; at < text.size();) {
        const unsigned char lead = static_cast<unsigned char>(text[at]);
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        glyphs.emplace_back(text.substr(at, length));
        at += length;
    }
    return glyphs;
}

std::string times(int count, std::string_view glyph) {
    std::string run;
    for (int copy = 0; copy < count; ++copy) run += glyph;
    return run;
}

std::string blanks(int count) { return std::string(static_cast<std::size_t>(count), ' '); }

std::string describe(const support::Cell& cell) {
    return "'" + cell.glyph + "' foreground " + std::to_string(cell.foreground) + " background " +
           std::to_string(cell.background) + (cell.bold ? " bold" : " not bold");
}

std::string describe(std::string_view glyph, const Look& look) {
    auto part = [](int value) { return value == any ? std::string("any") : std::to_string(value); };
    return "'" + std::string(glyph) + "' foreground " + part(look.foreground) + " background " +
           part(look.background) +
           (look.bold == any ? " bold or not" : look.bold ? " bold" : " not bold");
}

// What the door's output shows. A check that fails names the cell; the whole screen follows once,
// when the test is done with it.
class Shown {
public:
    explicit Shown(const std::string& output, int rows = 25) : screen_(rows, 80) {
        screen_.feed(output);
    }
    ~Shown() {
        if (failed_) ADD_FAILURE() << "The screen:\n" << screen_.dump();
    }
    Shown(const Shown&) = delete;
    Shown& operator=(const Shown&) = delete;

    // The glyphs of text from column on, each in that look.
    void expect(int column, int row, std::string_view text, Look look) {
        for (const std::string& glyph : glyphs_of(text)) {
            const support::Cell cell = screen_.cell(column, row);
            if (cell.glyph != glyph || !matches(cell.foreground, look.foreground) ||
                !matches(cell.background, look.background) ||
                !matches(cell.bold ? 1 : 0, look.bold)) {
                ADD_FAILURE() << "row " << row << ", column " << column << " (of \"" << text
                              << "\"): shows " << describe(cell) << ", expected "
                              << describe(glyph, look);
                failed_ = true;
                return;
            }
            ++column;
        }
    }

    // Nothing shows in these columns: blanks on black.
    void expect_empty(int row, int first = 1, int last = 80) {
        if (last >= first) expect(first, row, blanks(last - first + 1), on(black));
    }

    void expect_cursor(int column, int row) {
        const auto [at_column, at_row] = screen_.cursor();
        if (at_column != column || at_row != row) {
            ADD_FAILURE() << "cursor at column " << at_column << ", row " << at_row
                          << ", expected column " << column << ", row " << row;
            failed_ = true;
        }
    }

    // How far a row shows anything: its last column with a glyph or a background colour.
    void expect_width(int row, int width) {
        int last = 0;
        for (int column = 1; column <= 80; ++column) {
            const support::Cell cell = screen_.cell(column, row);
            if (cell.glyph != " " || cell.background != black) last = column;
        }
        if (last != width) {
            ADD_FAILURE() << "row " << row << " is " << last << " columns wide, expected " << width;
            failed_ = true;
        }
    }

private:
    static bool matches(int shown, int wanted) { return wanted == any || shown == wanted; }

    support::Screen screen_;
    bool failed_ = false;
};

// ---------------------------------------------------------------------------------------------
// The clock, the draws and the door

// The door's generator: seeded with the low 16 bits of the second, 15-bit draws.
int first_draw(std::time_t second) {
    std::uint32_t state = static_cast<std::uint32_t>(second & 0xFFFF);
    state = state * 22695477u + 1u;
    return static_cast<int>((state >> 16) & 0x7FFF);
}

// The first second from 13:00 on 22 December 2026 (UTC, as the door runs) that draws the banner.
std::time_t banner_second(int index) {
    std::tm start{};
    start.tm_year = 2026 - 1900;
    start.tm_mon = 11;
    start.tm_mday = 22;
    start.tm_hour = 13;
    const std::time_t from = ::timegm(&start);
    for (std::time_t second = from; second < from + 3600; ++second)
        if (first_draw(second) % 6 == index) return second;
    throw std::logic_error("no second of the hour draws that banner");
}

std::string clock_text(std::time_t second, const char* format) {
    std::tm local{};
    ::gmtime_r(&second, &local);
    char text[32];
    std::strftime(text, sizeof text, format, &local);
    return text;
}

// A door directory with settings, one data file and the caller's name on line 2.
void set_up(const DoorDirectory& directory, const std::string& ini, const std::string& quotes,
            const std::string& caller_line) {
    directory.write("VELMORA.INI", ini);
    directory.write("VELMORA.0", quotes);
    directory.write("CALLER.TXT", "1\n" + caller_line + "\n");
}

// Runs the door and hands back what it sent, once it ended well.
std::string door_output(const DoorDirectory& directory, const std::string& frozen_clock) {
    const support::Result result = support::run_frozen_door(directory.path(), frozen_clock);
    EXPECT_EQ(result.finish.exit_code, 0);
    EXPECT_EQ(result.finish.signal, 0);
    return result.output;
}

// ---------------------------------------------------------------------------------------------
// Fancy display

struct FancyCase {
    std::string label;
    std::string quotes;                   // VELMORA.0; every position gives the same quote
    int lines;                            // its line feeds
    std::vector<std::string> quote_rows;  // what it shows from row 4 on
    std::string caller_line;
    std::string name;                     // as the heading shows it
    std::string clock;
    int heading_colour;                   // yellow at an odd hour, cyan at an even one
    bool time_date;
    std::string time, date;               // the panel's texts for that clock
};

// Failure messages name the case rather than dump its bytes.
class FancyScreen : public ::testing::TestWithParam<FancyCase> {};

TEST_P(FancyScreen, ShowsBoxesHeadingAndQuoteInPlace) {
    const FancyCase& row = GetParam();
    const int n = row.lines;
    DoorDirectory directory;
    set_up(directory, row.time_date ? "1 0 1 0 0 0 1" : "1 0 0 0 0 0 1", row.quotes,
           row.caller_line);
    Shown shown(door_output(directory, row.clock));

    // Title box.
    shown.expect(1, 1, "┌" + times(78, "─") + "┐", frame);
    shown.expect(1, 2, "│", frame);
    shown.expect_empty(2, 2, 3);
    shown.expect(4, 2, "Velmo", normal(cyan));
    shown.expect(9, 2, "r", bright(blue));
    shown.expect(10, 2, "a", normal(cyan));
    shown.expect(11, 2, " ", on(black));
    shown.expect(12, 2, "v", normal(green));
    shown.expect(13, 2, "4", bright(yellow));
    shown.expect(14, 2, ".", normal(green));
    shown.expect(15, 2, "0", bright(yellow));
    shown.expect_empty(2, 16, 64);
    shown.expect(65, 2, "by", normal(cyan));
    shown.expect_empty(2, 67, 71);
    shown.expect(72, 2, "T", bright(cyan));
    shown.expect(73, 2, "arvik", normal(cyan));
    shown.expect_empty(2, 78, 79);
    shown.expect(80, 2, "│", frame);
    shown.expect(1, 3, "└" + times(78, "─") + "┘", frame);

    // The quote from row 4, in bold white; the caller box's top row is what it leaves free.
    const int top = n + 4;
    for (std::size_t index = 0; index < row.quote_rows.size(); ++index) {
        const int at_row = 4 + static_cast<int>(index);
        const std::string& text = row.quote_rows[index];
        shown.expect(1, at_row, text, bright(white));
        if (at_row != top) shown.expect_empty(at_row, static_cast<int>(text.size()) + 1);
    }
    const std::size_t top_index = static_cast<std::size_t>(top - 4);
    const int covered =
        top_index < row.quote_rows.size() ? static_cast<int>(row.quote_rows[top_index].size()) : 0;
    if (covered == 0) shown.expect(1, top, "┌", frame);
    const int rule_from = covered == 0 ? 2 : covered + 1;
    shown.expect(rule_from, top, times(80 - rule_from, "─") + "┐", frame);

    // The heading between the box's sides.
    shown.expect(1, n + 5, "│", frame);
    shown.expect_empty(n + 5, 2, 2);
    const Look heading = normal(row.heading_colour);
    shown.expect(3, n + 5, "Your quote for this logon, ", heading);
    shown.expect(30, n + 5, row.name + ".", heading);
    shown.expect_empty(n + 5, 31 + static_cast<int>(row.name.size()), 79);
    shown.expect(80, n + 5, "│", frame);

    if (row.time_date) {
        // The panel hangs from the box: its top row joins the box's bottom border.
        shown.expect(1, n + 6, "├" + times(30, "─") + "┬" + times(47, "─") + "┘", frame);
        shown.expect(1, n + 7, "│", frame);
        shown.expect_empty(n + 7, 2, 2);
        shown.expect(3, n + 7, "Time", normal(green));
        shown.expect_empty(n + 7, 7, 7);
        shown.expect(8, n + 7, row.time, bright(blue));
        shown.expect_empty(n + 7, 16, 17);
        shown.expect(18, n + 7, "Date", normal(green));
        shown.expect_empty(n + 7, 22, 22);
        shown.expect(23, n + 7, row.date, bright(blue));
        shown.expect_empty(n + 7, 31, 31);
        shown.expect(32, n + 7, "│", frame);
        shown.expect_empty(n + 7, 33);
        shown.expect(1, n + 8, "└" + times(30, "─") + "┘", frame);
        shown.expect_empty(n + 8, 33);
    } else {
        shown.expect(1, n + 6, "└" + times(78, "─") + "┘", frame);
        shown.expect_empty(n + 7);
        shown.expect_empty(n + 8);
    }
    for (int empty = n + 9; empty <= n + 12; ++empty) shown.expect_empty(empty);
    shown.expect_cursor(1, n + 12);
}

const std::string one_line = "#Be brief.#Be brief.";
const std::vector<std::string> one_line_rows{"Be brief."};
const std::string three_lines = "#\nFirst\nSecond\n#\nFirst\nSecond\n";
const std::vector<std::string> three_line_rows{"", "First", "Second"};
const std::string longest_name = "A" + std::string(48, 'b');

INSTANTIATE_TEST_SUITE_P(
    Layouts, FancyScreen,
    ::testing::ValuesIn(std::vector<FancyCase>{
        {"NoLineFeeds", one_line, 0, one_line_rows, "bob", "Bob", "2026-12-22 13:07:42",
         yellow, false, "", ""},
        {"ThreeLineFeeds", three_lines, 3, three_line_rows, "bob", "Bob", "2026-12-22 14:07:42",
         cyan, false, "", ""},
        {"NoLineFeedsWithPanel", one_line, 0, one_line_rows, "bob", "Bob", "2000-01-01 09:05:03",
         yellow, true, "09:05:03", "01/01/00"},
        {"ThreeLineFeedsWithPanel", three_lines, 3, three_line_rows, "JOHN MCDONALD",
         "John McDonald", "2026-12-22 22:59:58", cyan, true, "22:59:58", "12/22/26"},
        {"LongestNameEndsAtColumn79", one_line, 0, one_line_rows, longest_name, longest_name,
         "2026-12-22 13:07:42", yellow, false, "", ""},
        {"EmptyNameFullStopAtColumn30", three_lines, 3, three_line_rows, "", "",
         "2026-12-22 13:07:42", yellow, false, "", ""},
    }),
    support::case_name);

// ---------------------------------------------------------------------------------------------
// Fancy display: how many line feeds fit the screen

// velmora-quotes judges a quote by the rows the door draws at; a real run must agree: the most
// line feeds the layout allows leave the screen unscrolled, one more scrolls it by one row.
struct FitCase {
    std::string label;
    bool time_date;
    bool pause_after;
    int beyond;  // line feeds past the most that fit
};

class FancyFit : public ::testing::TestWithParam<FitCase> {};

TEST_P(FancyFit, TheMostLineFeedsFitAndOneMoreScrolls) {
    namespace layout = screen_layout::fancy;
    const FitCase& row = GetParam();
    const int n = layout::max_line_feeds(row.time_date, row.pause_after) + row.beyond;
    std::string quote;
    for (int line = 1; line <= n; ++line) quote += "Line " + std::to_string(line) + "\n";
    quote += "End";
    DoorDirectory directory;
    set_up(directory,
           std::string("1 ") + (row.pause_after ? "1 " : "0 ") + (row.time_date ? "1" : "0") +
               " 0 0 0 1",
           "#" + quote + "#" + quote, "bob");
    // The prompt, if any, ends at once: standard input is at its end.
    Shown shown(door_output(directory, "2026-12-22 13:07:42"), screen_layout::screen_rows);

    const int scrolled = row.beyond;
    shown.expect_cursor(1, std::min(layout::last_row(n, row.time_date, row.pause_after),
                                    screen_layout::screen_rows));
    if (scrolled == 0) {
        shown.expect(1, layout::title_row, "┌" + times(78, "─") + "┐", frame);
    } else {
        // The title box's second and third rows are now the first two.
        shown.expect(1, layout::title_row, "│", frame);
        shown.expect(4, layout::title_row, "Velmo", normal(cyan));
        shown.expect(1, layout::title_row + 1, "└" + times(78, "─") + "┘", frame);
    }
    shown.expect(1, layout::quote_row - scrolled, "Line 1", bright(white));
    shown.expect(1, layout::caller_box_row(n) - scrolled, "End", bright(white));
    shown.expect(3, layout::caller_text_row(n) - scrolled, "Your quote for this logon, Bob.",
                 normal(yellow));
    if (row.time_date) {
        shown.expect(1, layout::panel_top_row(n) - scrolled, "├" + times(30, "─") + "┬", frame);
        shown.expect(3, layout::panel_middle_row(n) - scrolled, "Time", normal(green));
        shown.expect(1, layout::panel_bottom_row(n) - scrolled, "└" + times(30, "─") + "┘",
                     frame);
    } else {
        shown.expect(1, layout::panel_top_row(n) - scrolled, "└" + times(78, "─") + "┘", frame);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Extras, FancyFit,
    ::testing::ValuesIn(std::vector<FitCase>{
        {"QuoteAloneFits", false, false, 0},
        {"QuoteAloneOneMoreScrolls", false, false, 1},
        {"WithPanelFits", true, false, 0},
        {"WithPanelOneMoreScrolls", true, false, 1},
        {"WithPromptFits", false, true, 0},
        {"WithPromptOneMoreScrolls", false, true, 1},
        {"WithPanelAndPromptFits", true, true, 0},
        {"WithPanelAndPromptOneMoreScrolls", true, true, 1},
    }),
    support::case_name);

// ---------------------------------------------------------------------------------------------
// Plain display: the banners

// A piece of a banner: rows count from 0 at the banner's first row.
struct Piece {
    int row;
    int column;
    std::string text;
    Look look;
};

struct BannerCase {
    std::string label;
    int index;
    std::vector<int> widths;  // one per row drawn
    std::vector<Piece> pieces;
};

class PlainBanner : public ::testing::TestWithParam<BannerCase> {};

// The plain display starts on row 2, below the start-up line feed.
constexpr int banner_row = 2;

TEST_P(PlainBanner, ShowsItsRowsNamesAndColours) {
    const BannerCase& row = GetParam();
    const std::time_t second = banner_second(row.index);
    DoorDirectory directory;
    set_up(directory, "0 0 0 0 0 0 1", "#A\n#A\n", "bob");
    Shown shown(door_output(directory, clock_text(second, "%Y-%m-%d %H:%M:%S")));

    shown.expect_empty(1);
    const int rows = static_cast<int>(row.widths.size());
    for (int index = 0; index < rows; ++index)
        shown.expect_width(banner_row + index, row.widths[static_cast<std::size_t>(index)]);
    for (const Piece& piece : row.pieces)
        shown.expect(piece.column, banner_row + piece.row, piece.text, piece.look);

    // The heading after an empty row, then the quote.
    const int heading = banner_row + rows + 1;
    shown.expect_empty(heading - 1);
    shown.expect(1, heading, "Bob's quote for this logon is, ", normal(yellow));
    shown.expect_empty(heading, 32);
    shown.expect(1, heading + 1, "A", normal(cyan));
    shown.expect_empty(heading + 1, 2);
    shown.expect_cursor(1, heading + 2);
}

const std::vector<Piece> banner4_pieces{
    {0, 1, "┌", frame},
    {0, 2, "─", bright(yellow)},
    {0, 3, "─", frame},
    {0, 20, "Velmo", bright(white)},
    {0, 25, "r", bright(blue)},
    {0, 26, "a", bright(white)},
    {0, 33, "┌" + times(45, "═"), bright(yellow)},
    {0, 79, "─┐", frame},
    {1, 1, "└─", frame},
    {1, 21, "T", bright(cyan)},
    {1, 22, "arvik", normal(cyan)},
    {1, 33, "└" + times(46, "═") + "┘", frame},
};

INSTANTIATE_TEST_SUITE_P(
    EveryIndex, PlainBanner,
    ::testing::ValuesIn(std::vector<BannerCase>{
        {"Index0", 0, {80, 80, 80},
         {
             {0, 1, times(80, "─"), bright(white)},
             {1, 1, " ", on(blue)},
             {1, 2, "Velmo", bright(white, blue)},
             {1, 7, "r", bright(cyan, blue)},
             {1, 8, "a", bright(white, blue)},
             {1, 10, "v", bright(red, blue)},
             {1, 11, "4", normal(red, blue)},
             {1, 14, blanks(52), on(blue)},
             {1, 66, "by ", normal(cyan, blue)},
             {1, 69, "T", bright(blue, blue)},
             {1, 70, "arvik", bright(cyan, blue)},
             {1, 75, blanks(5), on(blue)},
             {1, 80, " ", on(blue)},  // filled after the row's line feed
             {2, 1, times(80, "─"), bright(white)},
         }},
        {"Index1", 1, {80, 80, 80},
         {
             {0, 1, times(80, "═"), normal(magenta)},
             {1, 1, " ", on(red)},
             {1, 2, "Velmo", bright(yellow, red)},
             {1, 7, "r", normal(blue, red)},
             {1, 8, "a", bright(yellow, red)},
             {1, 10, "v", bright(green, red)},
             {1, 11, "4", normal(green, red)},
             {1, 14, blanks(52), on(red)},
             {1, 66, "by ", bright(cyan, red)},
             {1, 69, "T", bright(blue, red)},
             {1, 70, "arvik", normal(cyan, red)},
             {1, 75, blanks(5), on(red)},
             {1, 80, " ", on(red)},  // filled after the row's line feed
             {2, 1, times(80, "═"), normal(magenta)},
         }},
        {"Index2", 2, {67, 67, 67},
         {
             {0, 1, "  ", on(black)},
             {0, 3, "┌─┐", bright(blue)},
             {0, 11, times(47, "─"), bright(red)},
             {0, 64, "───┐", bright(white)},
             {1, 2, "┌┘┌┘", bright(blue)},
             {1, 8, "   ", on(cyan)},
             {1, 11, "Velmo", normal(blue, cyan)},
             {1, 16, "r", bright(yellow, cyan)},
             {1, 17, "a", normal(blue, cyan)},
             {1, 45, "by ", bright(white, cyan)},
             {1, 48, "T", bright(green, cyan)},
             {1, 49, "arvik", bright(white, cyan)},
             {1, 54, blanks(8), on(cyan)},
             {1, 62, "  ", on(black)},
             {1, 64, "───┤", bright(white)},
             {2, 2, "└─┴─┘", bright(blue)},
             {2, 9, times(47, "─"), bright(red)},
             {2, 62, "─────┘", bright(white)},
         }},
        {"Index3", 3, {37, 38, 37},
         {
             {0, 1, "┌┐└┘┌┐└┘┌┐└┘┌┐└┘", normal(blue)},
             {0, 19, "zem", normal(cyan)},
             {0, 22, "94", bright(cyan)},
             {0, 26, "┌┐└ ┘┐┌└└┐┌┘", bright(white)},
             {1, 1, "┘└┐┌┘└┐ ┌┘└┐┌┘└┐", normal(blue)},
             {1, 18, "Velmo", normal(green)},
             {1, 23, "r", bright(green)},
             {1, 24, "a", normal(green)},
             {1, 27, "┐┌└┘┌┐└┘┌└┐┘", bright(white)},
             {2, 1, "─┘└─┘└─┘└─┘└─┘└─┘└", normal(blue)},
             {2, 21, "ver", normal(magenta)},
             {2, 24, "4", bright(magenta)},
             {2, 26, "┘└┘┌┘┐┌ ┘┌┐└", bright(white)},
         }},
        {"Index4", 4, {80, 80}, banner4_pieces},
        {"Index5SameAs4", 5, {80, 80}, banner4_pieces},
    }),
    support::case_name);

// ---------------------------------------------------------------------------------------------
// Plain display: the time and date frame

TEST(PlainTimeDate, FramesTimeAndDateBelowTheQuote) {
    const std::time_t second = banner_second(3);
    DoorDirectory directory;
    set_up(directory, "0 0 1 0 0 0 1", "#A\n#A\n", "bob");
    Shown shown(door_output(directory, clock_text(second, "%Y-%m-%d %H:%M:%S")));

    // Banner 3 on rows 2 to 4, the heading on row 6, the quote on row 7; the frame's own line
    // feed leaves row 8 empty.
    shown.expect(1, 7, "A", normal(cyan));
    shown.expect_empty(8);
    const Look frame_red = normal(red);
    shown.expect(1, 9, "┌─", frame_red);
    shown.expect(3, 9, "time", bright(green));
    shown.expect(7, 9, "──", frame_red);
    shown.expect(9, 9, clock_text(second, "%H:%M:%S"), bright(blue));
    shown.expect(17, 9, "─┐", frame_red);
    shown.expect(1, 10, "└─", frame_red);
    shown.expect(3, 10, "date", bright(green));
    shown.expect(7, 10, "──", frame_red);
    shown.expect(9, 10, clock_text(second, "%m/%d/%y"), bright(blue));
    shown.expect(17, 10, "─┘", frame_red);
    shown.expect_width(9, 18);
    shown.expect_width(10, 18);
    shown.expect_cursor(1, 11);
}

// The text in columns 9 to 16 of the first row whose frame is labelled `label`; empty when none.
std::string framed_value(const support::Screen& screen, std::string_view label) {
    for (int row = 1; row <= 25; ++row)
        if (screen.text(row, 3, 6) == label) return screen.text(row, 9, 16);
    return {};
}

// Past the last second of a 32-bit clock (2038-01-19 03:14:07 UTC): the time and date as they
// are, and each day's logon seeded by its own second, so the days do not all draw one quote.
// The moments are text, so that the test's own clock arithmetic cannot hide the fault.
TEST(PlainTimeDate, IsRightPast2038AndTheDaysDrawTheirOwnQuotes) {
    DoorDirectory directory;
    std::string quotes;
    for (int quote = 1; quote <= 40; ++quote) quotes += "#Quote " + std::to_string(quote) + "\n";
    set_up(directory, "0 0 1 0 0 0 1", quotes, "bob");
    std::vector<std::string> drawn;
    for (const std::string moment : {"2038-01-19 03:14:08", "2038-01-20 03:14:09",
                                     "2038-01-22 15:00:00", "2106-02-07 06:28:16"}) {
        SCOPED_TRACE(moment);
        support::Screen screen;
        screen.feed(door_output(directory, moment));
        EXPECT_EQ(framed_value(screen, "time"), moment.substr(11)) << screen.dump();
        EXPECT_EQ(framed_value(screen, "date"),
                  moment.substr(5, 2) + "/" + moment.substr(8, 2) + "/" + moment.substr(2, 2))
            << screen.dump();
        for (int row = 1; row <= 25; ++row)
            if (screen.text(row).starts_with("Quote ")) drawn.push_back(screen.text(row));
    }
    ASSERT_EQ(drawn.size(), 4u) << "a logon showed no quote";
    EXPECT_NE(std::count(drawn.begin(), drawn.end(), drawn.front()), 4)
        << "every day drew " << drawn.front();
}

// ---------------------------------------------------------------------------------------------
// A cleared screen, wherever the cursor stood

struct ClearedCase {
    std::string label;
    std::string ini;
};

void PrintTo(const ClearedCase& value, std::ostream* out) { *out << value.label; }

class ClearedScreen : public ::testing::TestWithParam<ClearedCase> {};

// Most terminals leave the cursor where it was on a clear, so a display that clears must place
// its first row itself: the board's menu may have left the cursor anywhere.
TEST_P(ClearedScreen, LooksTheSameWhereverTheCursorStood) {
    DoorDirectory directory;
    set_up(directory, GetParam().ini, "#A\n#A\n", "bob");
    const std::string output =
        door_output(directory, clock_text(banner_second(4), "%Y-%m-%d %H:%M:%S"));

    support::Screen from_top;
    from_top.feed(output);
    support::Screen from_row_15;
    from_row_15.feed("Main menu, command: \e[15;1H");
    from_row_15.feed(output);
    EXPECT_EQ(from_row_15.differences(from_top), "") << from_row_15.dump();
    // The display's own first row, from the top left.
    EXPECT_EQ(from_row_15.text(1, 1, 2), "┌─") << from_row_15.dump();
}

INSTANTIATE_TEST_SUITE_P(
    Displays, ClearedScreen,
    ::testing::ValuesIn(std::vector<ClearedCase>{
        {"PlainWithClearScreen", "0 0 0 1 0 0 1"},
        {"PlainWithClearScreenAndTimeDate", "0 0 1 1 0 0 1"},
        {"Fancy", "1 0 0 0 0 0 1"},
    }),
    [](const auto& info) { return info.param.label; });

// ---------------------------------------------------------------------------------------------
// The caller's terminal: wider than 80 columns, or without ANSI

// What the displays send for a logon that states the caller's terminal (display_driver.cpp),
// keys at the end of file; the log file, when named, takes what the door logs.
std::string display_output(int columns, bool text_only, const std::string& settings,
                           const std::string& name, const std::string& quote,
                           const std::string& clock, const std::string& log_file = {}) {
    support::Launch launch;
    launch.program = VELMORA_DISPLAY;
    launch.arguments = {std::to_string(columns), text_only ? "1" : "0", settings, name, quote};
    if (!log_file.empty()) launch.arguments.push_back(log_file);
    launch.frozen_clock = clock;
    launch.in_child = [] { ::setsid(); };
    const support::Result result = support::run_piped(launch, {}, std::chrono::seconds(10));
    EXPECT_EQ(result.finish.exit_code, 0);
    EXPECT_EQ(result.finish.signal, 0);
    return result.output;
}

struct WideCase {
    std::string label;
    std::string settings;
    std::string quote;
    int banner;  // the plain display's banner, by the clock's second
};

class WideScreen : public ::testing::TestWithParam<WideCase> {};

// A caller stated wider than 80 columns sees in its first 80 what an 80-column terminal shows,
// and nothing past them; stated 80 wide, the bytes are those of a caller who states nothing.
TEST_P(WideScreen, ShowsThe80ColumnPictureInItsFirst80Columns) {
    const WideCase& row = GetParam();
    const std::string clock = clock_text(banner_second(row.banner), "%Y-%m-%d %H:%M:%S");
    const std::string unstated = display_output(0, false, row.settings, "bob", row.quote, clock);
    EXPECT_EQ(display_output(80, false, row.settings, "bob", row.quote, clock), unstated);
    support::Screen narrow(40, 80);
    narrow.feed(unstated);
    for (const int columns : {81, 100, 132}) {
        SCOPED_TRACE(std::to_string(columns) + " columns");
        support::Screen wide(40, columns);
        wide.feed(display_output(columns, false, row.settings, "bob", row.quote, clock));
        std::string differences;
        for (int screen_row = 1; screen_row <= 40; ++screen_row) {
            for (int column = 1; column <= columns; ++column) {
                const support::Cell shown = wide.cell(column, screen_row);
                // Past column 80 an erase may leave its colours on a blank: nothing shows there.
                const bool same =
                    column <= 80 ? shown.glyph == narrow.cell(column, screen_row).glyph &&
                                       describe(shown) == describe(narrow.cell(column, screen_row))
                                 : shown.glyph == " " && shown.background == black;
                const support::Cell expected =
                    column <= 80 ? narrow.cell(column, screen_row) : support::Cell{" ", any, black, false};
                if (!same)
                    differences += "row " + std::to_string(screen_row) + ", column " +
                                   std::to_string(column) + ": " + describe(shown) + ", expected " +
                                   describe(expected) + "\n";
            }
        }
        EXPECT_EQ(differences, "") << wide.dump() << "\nOn 80 columns:\n" << narrow.dump();
        EXPECT_EQ(wide.cursor(), narrow.cursor());
    }
}

const std::string long_line =
    "A line of a quote that is longer than the eighty columns of the screen goes on through "
    "the wrap.";

INSTANTIATE_TEST_SUITE_P(
    Displays, WideScreen,
    ::testing::ValuesIn(std::vector<WideCase>{
        {"Fancy", "1 0 0 0 0 0 1", "Be brief.", 0},
        {"FancyWithPanelPromptAndColours", "1 1 1 0 0 1 1", "\nFirst\nSecond\n", 0},
        {"FancyWithALongQuoteLine", "1 0 1 0 0 0 1", long_line, 0},
        {"PlainBanner0", "0 0 0 0 0 0 1", "A\n", 0},
        {"PlainBanner1WithPanel", "0 0 1 0 0 0 1", "A\n", 1},
        {"PlainBanner2", "0 0 0 0 0 0 1", "A\n", 2},
        {"PlainBanner3", "0 0 0 0 0 0 1", "A\n", 3},
        {"PlainBanner4Cleared", "0 0 0 1 0 0 1", "A\n", 4},
        {"PlainLongQuoteLineInColours", "0 1 0 0 0 1 1", long_line, 0},
    }),
    support::case_name);

struct TextCase {
    std::string label;
    std::string settings;
    int columns;  // as stated; 0 for none
    std::string name;
    std::string quote;
    std::vector<std::string> rows;  // from row 1, each as the terminal shows it
};

class TextScreen : public ::testing::TestWithParam<TextCase> {};

// The text screen on a terminal of the caller's width: plain lines, each fitting it, written
// once from the top, the cursor in column 1 of the row after the last.
TEST_P(TextScreen, ShowsPlainLinesThatFitTheWidth) {
    const TextCase& row = GetParam();
    const std::string output =
        display_output(row.columns, true, row.settings, row.name, row.quote, "2026-12-22 13:07:42");
    EXPECT_EQ(faults_of_text(output), "") << output;
    const int width = row.columns == 0 ? 80 : row.columns;
    support::Screen screen(40, width);
    screen.feed(output);
    const int rows = static_cast<int>(row.rows.size());
    for (int at = 1; at <= rows; ++at) {
        std::string shown = screen.text(at);
        while (!shown.empty() && shown.back() == ' ') shown.pop_back();
        EXPECT_EQ(shown, row.rows[static_cast<std::size_t>(at - 1)]) << "row " << at << "\n"
                                                                     << screen.dump();
        // Short of the last column, where a terminal would leave the cursor past its edge.
        EXPECT_LT(shown.size(), static_cast<std::size_t>(width)) << "row " << at;
    }
    EXPECT_EQ(screen.cursor(), std::make_pair(1, rows + 1)) << screen.dump();
    // Nothing drawn over: each row was written once, top to bottom.
    std::size_t lines = 0;
    for (std::size_t at = output.find("\r\n"); at != std::string::npos; at = output.find("\r\n", at + 2))
        ++lines;
    EXPECT_EQ(lines, static_cast<std::size_t>(rows));
}

INSTANTIATE_TEST_SUITE_P(
    Settings, TextScreen,
    ::testing::ValuesIn(std::vector<TextCase>{
        {"PlainAllOn", "0 1 1 1 1 1 1", 0, "bob", "\nFirst\nSecond\n",
         {"Velmora v4.0 by Tarvik", "", "Bob's quote for this logon is,", "", "First", "Second",
          "", "Time 13:07:42  Date 12/22/26", "[ hit a key ]"}},
        {"PlainQuoteAlone", "0 0 0 0 0 0 1", 0, "bob", "Be brief.",
         {"Velmora v4.0 by Tarvik", "", "Bob's quote for this logon is,", "Be brief."}},
        {"FancyPausesBeforeAndAfter", "1 1 0 0 1 0 1", 0, "JOHN MCDONALD", "Be brief.",
         {"Velmora   Press [any key] to continue.", "Velmora v4.0 by Tarvik", "",
          "Your quote for this logon, John McDonald.", "Be brief.", "[ hit a key ]"}},
        {"FancyWithTimeAndDate", "1 0 1 0 0 1 1", 0, "bob", "Be brief.",
         {"Velmora v4.0 by Tarvik", "", "Your quote for this logon, Bob.", "Be brief.", "",
          "Time 13:07:42  Date 12/22/26"}},
        {"Cp437LettersBoxesAndEscapes", "0 0 0 0 0 0 1", 0, "\x8e\x84RNE",
         "Caf\x82 \xda\xc4\xbf \xab\tend\x1b[1;33m bold\x1b[0m\x07\r\n\xc9\xcd\xbb \x9c""5",
         {"Velmora v4.0 by Tarvik", "", "Aarne's quote for this logon is,",
          "Cafe +-+  1/2 end bold", "+-+ GBP5"}},
        {"WrappedAt30Columns", "1 0 0 0 0 0 1", 30, "JOHN MCDONALD",
         "The quick brown fox jumps over the lazy dog and keeps on running.\n  -- Anon",
         {"Velmora v4.0 by Tarvik", "", "Your quote for this logon,", "John McDonald.",
          "The quick brown fox jumps", "over the lazy dog and keeps", "on running.", "  -- Anon"}},
        {"AWordLongerThanTheRow", "0 0 0 0 0 0 1", 10, "bob", "Supercalifragilistic",
         {"Velmora", "v4.0 by", "Tarvik", "", "Bob's", "quote for", "this", "logon is,",
          "Supercali", "fragilist", "ic"}},
        {"WiderThan80", "0 0 0 0 0 0 1", 120, "bob", long_line + " " + long_line,
         {"Velmora v4.0 by Tarvik", "", "Bob's quote for this logon is,",
          "A line of a quote that is longer than the eighty columns of the screen goes on through "
          "the wrap. A line of a quote that",
          "is longer than the eighty columns of the screen goes on through the wrap."}},
    }),
    support::case_name);

// With ANSI but narrower than 80 columns, every row of the screens would wrap at the caller's
// edge: the text screen instead, and the log says why.
TEST(NarrowAnsiCaller, GetsTheTextScreenAndALogLine) {
    DoorDirectory directory;
    const std::string log_file = directory.file("failures.log");
    const std::string output =
        display_output(40, false, "1 0 1 0 0 0 1", "bob", "Be brief.", "2026-12-22 13:07:42",
                       log_file);
    EXPECT_EQ(faults_of_text(output), "") << output;
    EXPECT_NE(output.find("Your quote for this logon, Bob."), std::string::npos) << output;
    EXPECT_NE(directory.read("failures.log").find("40 columns wide"), std::string::npos)
        << directory.read("failures.log");
}

// The option chooses the text screen by hand, for either style, whatever the caller file says.
TEST(TextOption, GivesTheTextScreenOfTheDoor) {
    for (const char* settings : {"0 1 1 1 0 1 1", "1 1 1 0 1 1 1"}) {
        SCOPED_TRACE(settings);
        DoorDirectory directory;
        set_up(directory, settings, "#Be brief.#Be brief.", "bob");
        const support::Result result = support::run_frozen_door(
            directory.path(), "2026-12-22 13:07:42", {"--text", "CALLER.TXT"}, "xy");
        EXPECT_EQ(result.finish.exit_code, 0);
        EXPECT_EQ(faults_of_text(result.output), "") << result.output;
        for (const char* line : {"Velmora v4.0 by Tarvik\r\n", "Be brief.\r\n",
                                 "Time 13:07:42  Date 12/22/26\r\n", "[ hit a key ]\r\n"})
            EXPECT_NE(result.output.find(line), std::string::npos) << line << " in\n"
                                                                   << result.output;
    }
}

}  // namespace
