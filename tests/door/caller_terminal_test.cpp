// SPDX-License-Identifier: MIT
// What a drop file says of the caller's terminal, through the whole built door to what the
// caller's terminal shows: the files real boards wrote, or one field of them changed. A caller
// without ANSI gets the text screen from every format that says so; a stated width gets the
// screen fitted to it; a short time left ends the text screen's waits as it ends today's.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/bytes.hpp"
#include "tests/support/cases.hpp"
#include "tests/support/door_directory.hpp"
#include "tests/support/door_launch.hpp"
#include "tests/support/drop_files.hpp"
#include "tests/support/process.hpp"
#include "tests/support/screen.hpp"
#include "tests/support/text.hpp"

namespace {

using support::DoorDirectory;
using support::PrintTo;
using support::faults_of_text;
using support::board_file;
using support::with_dos_line;
using namespace std::chrono_literals;

// The widest line of a CR LF text.
std::size_t widest_line(const std::string& output) {
    std::size_t widest = 0, start = 0;
    for (std::size_t end = output.find("\r\n"); end != std::string::npos;
         start = end + 2, end = output.find("\r\n", start))
        widest = std::max(widest, end - start);
    return std::max(widest, output.size() - start);
}

// 13:00, an odd hour; the quote has a CP437 letter and box glyphs, which the text screen spells
// in ASCII, and a line longer than 40 columns.
constexpr const char* clock = "2026-12-22 13:00:00";
const std::string quotes =
    "#Caf\x82 \xda\xc4\xbf: a line of a quote that goes on past forty columns.\n"
    "#Caf\x82 \xda\xc4\xbf: a line of a quote that goes on past forty columns.\n";
// Plain with everything on; fancy with both pauses, the time and date and colour shifting.
const char* const plain_and_fancy[] = {"0 1 1 1 0 1 1", "1 1 1 0 1 1 1"};

struct DoorRun {
    support::Result result;
    std::string log;  // what --log's file took
};

// The door on pipes under the frozen clock, for the caller file `name` holding `bytes`, keys
// "xy" waiting.
DoorRun run(const std::string& ini, const std::string& name, const std::string& bytes,
            std::vector<std::string> options = {}) {
    DoorDirectory directory;
    directory.write("VELMORA.INI", ini);
    directory.write("VELMORA.0", quotes);
    directory.write(name, bytes);
    options.insert(options.begin(), "--log=" + directory.file("door.log"));
    options.push_back(name);
    DoorRun done{support::run_frozen_door(directory.path(), clock, options, "xy"), {}};
    std::ifstream log(directory.file("door.log"));
    std::getline(log, done.log, '\0');
    EXPECT_EQ(done.result.finish.signal, 0);
    EXPECT_EQ(done.result.finish.exit_code, 0) << done.result.output;
    return done;
}

// The two-line caller file for the same caller, as the door was always given one.
DoorRun run_two_line(const std::string& ini, const std::string& caller,
                     std::vector<std::string> options = {}) {
    return run(ini, "CALLER.TXT", "1\r\n" + caller + "\r\n", std::move(options));
}

// ---------------------------------------------------------------------------------------------
// No ANSI, as each format says it

struct NoAnsiCase {
    std::string label;
    std::string name;    // the caller file's name
    std::string bytes;   // its contents
    std::string caller;  // the name it gives, as line 2 of a two-line caller file
};

class NoAnsiCaller : public ::testing::TestWithParam<NoAnsiCase> {};

// Byte for byte the text screen that --text gives the two-line caller file: no escape, no byte
// above 127, CR LF line ends, with the banner's words, the greeting and the quote.
TEST_P(NoAnsiCaller, GetsTheTextScreen) {
    const NoAnsiCase& row = GetParam();
    ASSERT_FALSE(row.bytes.empty());
    for (const char* ini : plain_and_fancy) {
        SCOPED_TRACE(ini);
        const DoorRun board = run(ini, row.name, row.bytes);
        const std::string& output = board.result.output;
        EXPECT_EQ(faults_of_text(output), "") << support::readable(output);
        for (const std::string line :
             {"Velmora v4.0 by Tarvik\r\n", "quote for this logon", "Cafe +-+: a line of a quote",
              "[ hit a key ]\r\n"})
            EXPECT_NE(output.find(line), std::string::npos) << line << " in\n" << output;
        EXPECT_TRUE(support::same_bytes(
            run_two_line(ini, row.caller, {"--text"}).result.output, output));
        EXPECT_EQ(board.log, "");
    }
}

std::string bbsdev_without_ansi() { return with_dos_line(board_file("enigma/BBSDEV.DRP"), 8, "N"); }

INSTANTIATE_TEST_SUITE_P(
    Formats, NoAnsiCaller,
    ::testing::ValuesIn(std::vector<NoAnsiCase>{
        {"EnvyDoor32NoAnsi", "door32.sys", board_file("envy-no-ansi/door32.sys"), "DarkStar"},
        {"DoorSysNonGraphics", "door.sys", with_dos_line(board_file("envy-ansi/door.sys"), 20, "NG"),
         "DarkStar"},
        {"DoorSysSevenBit", "DOOR.SYS", with_dos_line(board_file("envy-ansi/door.sys"), 20, "7E"),
         "DarkStar"},
        {"DorinfoAscii", "dorinfo1.def",
         with_dos_line(board_file("envy-ansi/dorinfo1.def"), 10, "0"), "John Public"},
        {"ChainAscii", "chain.txt", with_dos_line(board_file("envy-ansi/chain.txt"), 14, "0"),
         "DarkStar"},
        {"BbsdevAnsiN", "BBSDEV.DRP", bbsdev_without_ansi(), "DarkStar"},
        // The text screen is ASCII, which UTF-8 sends as it is.
        {"BbsdevAnsiNInUtf8", "BBSDEV.DRP", with_dos_line(bbsdev_without_ansi(), 12, "UTF-8"),
         "DarkStar"},
    }),
    support::case_name);

// ---------------------------------------------------------------------------------------------
// A stated width

// What `bytes` show on a screen `columns` wide against what today's bytes show on 80 columns:
// the same first 80 columns, nothing past them, the cursor in the same place. Empty when so.
std::string wide_differences(const std::string& bytes, bool utf8, int columns,
                             const std::string& today) {
    constexpr int rows = 40;
    support::Screen narrow(rows, 80), wide(rows, columns);
    narrow.feed(today);
    if (utf8)
        wide.feed_utf8(bytes);
    else
        wide.feed(bytes);
    std::string differences;
    for (int row = 1; row <= rows; ++row) {
        for (int column = 1; column <= columns; ++column) {
            const support::Cell shown = wide.cell(column, row);
            bool same = shown.glyph == " " && shown.background == support::colours::black;
            if (column <= 80) {
                const support::Cell expected = narrow.cell(column, row);
                same = shown.glyph == expected.glyph && shown.foreground == expected.foreground &&
                       shown.background == expected.background && shown.bold == expected.bold;
            }
            if (!same)
                differences += "row " + std::to_string(row) + ", column " +
                               std::to_string(column) + " shows '" + shown.glyph + "'\n";
        }
    }
    if (wide.cursor() != narrow.cursor()) differences += "the cursor differs\n";
    if (!differences.empty())
        differences += wide.dump() + "\nOn 80 columns:\n" + narrow.dump();
    return differences;
}

// What the door does with a stated width.
enum class Fitted {
    today,       // today's bytes, as for the two-line caller file
    wide,        // the 80-column picture in the first 80 columns of a screen that wide
    text_screen  // the text screen, each line short of the width; logged for an ANSI caller
};

struct WidthCase {
    std::string label;
    std::string name;   // the caller file's name
    std::string bytes;  // its contents
    int columns;        // the width stated, as the screen is made
    Fitted fitted;
    bool logged = false;           // a log line names the width
    std::vector<std::string> options = {};
    bool utf8 = false;             // the door sends UTF-8
};

class StatedWidth : public ::testing::TestWithParam<WidthCase> {};

TEST_P(StatedWidth, FitsTheScreen) {
    const WidthCase& row = GetParam();
    for (const char* ini : plain_and_fancy) {
        SCOPED_TRACE(ini);
        const DoorRun board = run(ini, row.name, row.bytes, row.options);
        const std::string& output = board.result.output;
        const std::string today = run_two_line(ini, "DarkStar").result.output;
        switch (row.fitted) {
        case Fitted::today:
            EXPECT_TRUE(support::same_bytes(today, output));
            break;
        case Fitted::wide:
            EXPECT_EQ(wide_differences(output, row.utf8, row.columns, today), "");
            break;
        case Fitted::text_screen:
            EXPECT_EQ(faults_of_text(output), "") << support::readable(output);
            EXPECT_LT(widest_line(output), static_cast<std::size_t>(row.columns)) << output;
            EXPECT_NE(output.find("Cafe +-+"), std::string::npos) << output;
            break;
        }
        if (row.logged)
            EXPECT_NE(board.log.find("the caller's terminal is " + std::to_string(row.columns) +
                                     " columns wide"),
                      std::string::npos)
                << board.log;
        else
            EXPECT_EQ(board.log, "");
    }
}

std::string chain(const std::string& columns, const std::string& ansi = "1") {
    return with_dos_line(with_dos_line(board_file("envy-ansi/chain.txt"), 9, columns), 14, ansi);
}
std::string bbsdev(const std::string& columns, const std::string& ansi = "Y",
                   const std::string& encoding = "IBM437") {
    return with_dos_line(with_dos_line(with_dos_line(board_file("enigma/BBSDEV.DRP"), 6, columns), 8, ansi),
                     12, encoding);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, StatedWidth,
    ::testing::ValuesIn(std::vector<WidthCase>{
        {"Chain81", "chain.txt", chain("81"), 81, Fitted::wide},
        {"Chain132", "chain.txt", chain("132"), 132, Fitted::wide},
        {"Bbsdev100", "BBSDEV.DRP", bbsdev("100"), 100, Fitted::wide},
        // Glyphs of two and three bytes each take one column.
        {"Bbsdev100InUtf8", "BBSDEV.DRP", bbsdev("100", "Y", "UTF-8"), 100, Fitted::wide, false,
         {}, true},
        {"Chain100WithUtf8Option", "chain.txt", chain("100"), 100, Fitted::wide, false,
         {"--utf8"}, true},
        // The widest a format states, and past what the door counts: still row ends at 80.
        {"Bbsdev65535", "BBSDEV.DRP", bbsdev("65535"), 200, Fitted::wide},
        {"Chain40000", "chain.txt", chain("40000"), 200, Fitted::wide},
        // No width a terminal has: none stated. (A stated 80 is the boards' own files, byte for
        // byte as today in drop_file_test.)
        {"ChainZero", "chain.txt", chain("0"), 80, Fitted::today},
        {"ChainNegative", "chain.txt", chain("-132"), 80, Fitted::today},
        {"ChainGarbage", "chain.txt", chain("132x"), 80, Fitted::today},
        {"ChainPastRange", "chain.txt", chain("65536"), 80, Fitted::today},
        // With ANSI but narrower: the text screen, and the log says why.
        {"Chain40", "chain.txt", chain("40"), 40, Fitted::text_screen, true},
        {"Bbsdev79", "BBSDEV.DRP", bbsdev("79"), 79, Fitted::text_screen, true},
        {"Bbsdev40InUtf8", "BBSDEV.DRP", bbsdev("40", "Y", "UTF-8"), 40, Fitted::text_screen,
         true},
        // Without ANSI the text screen wraps at the width, whatever it is, and nothing is
        // logged.
        {"ChainNoAnsi40", "chain.txt", chain("40", "0"), 40, Fitted::text_screen},
        {"BbsdevNoAnsi20", "BBSDEV.DRP", bbsdev("20", "N"), 20, Fitted::text_screen},
        {"ChainTextOption40", "chain.txt", chain("40"), 40, Fitted::text_screen, false,
         {"--text"}},
    }),
    support::case_name);

// ---------------------------------------------------------------------------------------------
// The time left at the text screen's waits

struct TimeLeftCase {
    std::string label;
    std::string ini;    // the key prompt, or the pause line before the quote
    std::string name;   // the caller file's name
    std::string bytes;  // its contents, without ANSI; empty: a BBSDEV.DRP made as the test runs
    std::chrono::milliseconds waits;  // how long the wait lasts, from the door's start
};

// BBSDEV.DRP without ANSI whose time of logoff is `seconds` from now, in whole seconds.
std::string bbsdev_logoff_in(int seconds) {
    const std::time_t logoff = std::time(nullptr) + seconds;
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", std::gmtime(&logoff));
    return with_dos_line(bbsdev_without_ansi(), 11, stamp);
}

class TextTimeLeft : public ::testing::TestWithParam<TimeLeftCase> {};

// The time left ends the wait then, with an idle limit of 300 s, and never before.
TEST_P(TextTimeLeft, EndsTheWait) {
    using Clock = std::chrono::steady_clock;
    const TimeLeftCase& row = GetParam();
    DoorDirectory directory;
    directory.write("VELMORA.INI", row.ini);
    directory.write("VELMORA.0", quotes);
    // Its time of logoff three seconds away, in whole seconds: the wait ends after 2 s at least.
    directory.write(row.name, row.bytes.empty() ? bbsdev_logoff_in(3) : row.bytes);
    const auto started = Clock::now();
    support::PtySession session(
        support::door_launch_as_board(directory.path(), {"--idle=300", row.name}));
    const std::optional<support::Finish> finish = session.wait(row.waits + 10s);
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started);
    ASSERT_TRUE(finish.has_value()) << "still waiting after " << waited.count() << " ms:\n"
                                    << session.output();
    EXPECT_EQ(finish->exit_code, 0);
    EXPECT_EQ(finish->signal, 0);
    // The pseudo-terminal's own output processing puts a CR before each LF of the door's CR LF.
    std::string output = session.output();
    for (std::size_t at = output.find("\r\r\n"); at != std::string::npos;
         at = output.find("\r\r\n", at))
        output.erase(at, 1);
    EXPECT_EQ(faults_of_text(output), "") << support::readable(session.output());
    EXPECT_NE(session.output().find("Cafe +-+"), std::string::npos) << session.output();
    EXPECT_GE(waited, row.waits - 300ms) << "ended early";
}

const std::string prompt = "0 1 0 0 0 0 1", pause_line = "1 0 0 0 1 0 1";

std::vector<TimeLeftCase> time_left_cases() {
    const std::string door32 = board_file("envy-no-ansi/door32.sys");
    const std::string dorinfo = with_dos_line(board_file("envy-ansi/dorinfo1.def"), 10, "0");
    const std::string door_sys = with_dos_line(board_file("envy-ansi/door.sys"), 20, "NG");
    const std::string chain_txt = with_dos_line(board_file("envy-ansi/chain.txt"), 14, "0");
    return {
        // In whole minutes the shortest limit is none left: the wait ends at once.
        {"Door32NoMinutesLeft", prompt, "door32.sys", with_dos_line(door32, 9, "0"), 0ms},
        {"Door32NoMinutesLeftAtThePauseLine", pause_line, "door32.sys", with_dos_line(door32, 9, "0"),
         0ms},
        {"DorinfoNoMinutesLeft", prompt, "dorinfo1.def", with_dos_line(dorinfo, 12, "0"), 0ms},
        {"DoorSysTwoSecondsLeft", prompt, "door.sys", with_dos_line(door_sys, 18, "2"), 2s},
        {"ChainTwoSecondsLeft", prompt, "chain.txt", with_dos_line(chain_txt, 16, "2"), 2s},
        {"ChainTwoSecondsLeftAtThePauseLine", pause_line, "chain.txt",
         with_dos_line(chain_txt, 16, "2.00"), 2s},
        {"BbsdevLogoffInThreeSeconds", prompt, "BBSDEV.DRP", "", 2s},
    };
}

INSTANTIATE_TEST_SUITE_P(Formats, TextTimeLeft, ::testing::ValuesIn(time_left_cases()),
                         support::case_name);

}  // namespace
