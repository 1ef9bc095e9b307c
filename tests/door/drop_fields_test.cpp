// SPDX-License-Identifier: MIT
// What the table formats say of the caller besides the name, read without a door: for each
// format the field values boards write (ANSI and none, widths, times left) and those a file may
// hold instead (missing, empty, garbage, out of range), which leave the caller as the door always
// served it: ANSI, no stated width, no time limit. A caller file of no format's name says nothing
// of the kind, whatever its lines hold.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "door/drop_file.hpp"
#include "tests/support/cases.hpp"
#include "tests/support/drop_files.hpp"

namespace {

using support::PrintTo;
using support::chain_txt;
using support::door32_sys;
using support::door_sys;
using support::dorinfo_def;
using support::Lines;
using support::dos_text;
using support::first_lines;
using support::with_line;
namespace drop_file = door::drop_file;

// The tests' "now": 2026-08-29T19:00:00Z.
constexpr std::int64_t now = 1788030000;
constexpr std::int64_t no_limit = -1;

door::Caller caller_of(const std::string& path, const std::string& bytes) {
    drop_file::DropFileLines lines{};
    lines.layout = &drop_file::layout_for(path);
    drop_file::take_bytes(lines, bytes.data(), bytes.size());
    door::Caller caller{};
    drop_file::compose_caller(lines, now, caller);
    return caller;
}

struct FieldCase {
    std::string label;
    std::string path;
    Lines lines;
    bool text_only;
    int columns;
    std::int64_t seconds_left;  // no_limit: none
};

class DropFields : public ::testing::TestWithParam<FieldCase> {};

TEST_P(DropFields, GiveTheTerminalAndTheTimeLeft) {
    const FieldCase& row = GetParam();
    const door::Caller caller = caller_of(row.path, dos_text(row.lines));
    EXPECT_EQ(caller.terminal.text_only, row.text_only);
    EXPECT_EQ(caller.terminal.columns, row.columns);
    EXPECT_EQ(caller.has_logoff, row.seconds_left != no_limit);
    EXPECT_EQ(caller.has_logoff ? caller.logoff - now : no_limit, row.seconds_left);
    EXPECT_EQ(caller.encoding, door::Encoding::cp437);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, DropFields,
    ::testing::ValuesIn(std::vector<FieldCase>{
        // DOOR32.SYS: line 10 0 is ASCII, every other emulation has ANSI; line 9 in minutes.
        {"Door32Ansi", "DOOR32.SYS", door32_sys, false, 0, 90 * 60},
        {"Door32Ascii", "door32.sys", with_line(door32_sys, 10, "0"), true, 0, 90 * 60},
        {"Door32AsciiBlanks", "DOOR32.SYS", with_line(door32_sys, 10, " 0 "), true, 0, 90 * 60},
        {"Door32Avatar", "DOOR32.SYS", with_line(door32_sys, 10, "2"), false, 0, 90 * 60},
        {"Door32Rip", "DOOR32.SYS", with_line(door32_sys, 10, "3"), false, 0, 90 * 60},
        {"Door32EmulationEmpty", "DOOR32.SYS", with_line(door32_sys, 10, ""), false, 0, 90 * 60},
        {"Door32EmulationWord", "DOOR32.SYS", with_line(door32_sys, 10, "ASCII"), false, 0,
         90 * 60},
        {"Door32EmulationSigned", "DOOR32.SYS", with_line(door32_sys, 10, "-0"), false, 0,
         90 * 60},
        {"Door32EmulationMissing", "DOOR32.SYS", first_lines(door32_sys, 9), false, 0, 90 * 60},
        {"Door32NoMinutesLeft", "DOOR32.SYS", with_line(door32_sys, 9, "0"), false, 0, 0},
        {"Door32MinutesCapped", "DOOR32.SYS", with_line(door32_sys, 9, "546"), false, 0, 32760},
        {"Door32MinutesEmpty", "DOOR32.SYS", with_line(door32_sys, 9, ""), false, 0, no_limit},
        {"Door32MinutesNegative", "DOOR32.SYS", with_line(door32_sys, 9, "-5"), false, 0,
         no_limit},
        {"Door32MinutesWord", "DOOR32.SYS", with_line(door32_sys, 9, "lots"), false, 0, no_limit},
        {"Door32MinutesTenDigits", "DOOR32.SYS", with_line(door32_sys, 9, "1000000000"), false, 0,
         no_limit},
        {"Door32MinutesMissing", "DOOR32.SYS", first_lines(door32_sys, 8), false, 0, no_limit},
        // DOOR.SYS: line 20 GR has ANSI, NG and 7E not; line 18 in seconds.
        {"DoorSysGraphics", "DOOR.SYS", door_sys, false, 0, 5400},
        {"DoorSysNonGraphics", "door.sys", with_line(door_sys, 20, "NG"), true, 0, 5400},
        {"DoorSysSevenBit", "DOOR.SYS", with_line(door_sys, 20, "7E"), true, 0, 5400},
        {"DoorSysLowerCase", "DOOR.SYS", with_line(door_sys, 20, "ng"), true, 0, 5400},
        {"DoorSysGraphicsEmpty", "DOOR.SYS", with_line(door_sys, 20, ""), false, 0, 5400},
        {"DoorSysGraphicsWord", "DOOR.SYS", with_line(door_sys, 20, "RIP"), false, 0, 5400},
        {"DoorSysGraphicsMissing", "DOOR.SYS", first_lines(door_sys, 19), false, 0, 5400},
        {"DoorSysSecondsEmpty", "DOOR.SYS", with_line(door_sys, 18, ""), false, 0, no_limit},
        {"DoorSysSecondsMissing", "DOOR.SYS", first_lines(door_sys, 17), false, 0, no_limit},
        {"DoorSysOldForm", "DOOR.SYS", first_lines(door_sys, 31), false, 0, 5400},
        // DORINFO: line 10 0 is ASCII, 1 ANSI; line 12 in minutes.
        {"DorinfoAnsi", "DORINFO1.DEF", dorinfo_def, false, 0, 60 * 60},
        {"DorinfoAscii", "dorinfo3.def", with_line(dorinfo_def, 10, "0"), true, 0, 60 * 60},
        {"DorinfoGraphicsEmpty", "DORINFO.DEF", with_line(dorinfo_def, 10, ""), false, 0,
         60 * 60},
        {"DorinfoGraphicsMissing", "DORINFO1.DEF", first_lines(dorinfo_def, 9), false, 0,
         no_limit},
        {"DorinfoMinutesWord", "DORINFOA.DEF", with_line(dorinfo_def, 12, "sixty"), false, 0,
         no_limit},
        // CHAIN.TXT: line 14 1 or 0, line 9 the columns, line 16 in seconds.
        {"ChainAnsi80", "CHAIN.TXT", chain_txt, false, 80, 5400},
        {"ChainAscii", "chain.txt", with_line(chain_txt, 14, "0"), true, 80, 5400},
        {"ChainAnsiWord", "CHAIN.TXT", with_line(chain_txt, 14, "Y"), false, 80, 5400},
        {"ChainAnsiEmpty", "CHAIN.TXT", with_line(chain_txt, 14, ""), false, 80, 5400},
        {"ChainWide", "CHAIN.TXT", with_line(chain_txt, 9, "132"), false, 132, 5400},
        {"ChainNarrow", "CHAIN.TXT", with_line(chain_txt, 9, "40"), false, 40, 5400},
        {"ChainWidthBlanks", "CHAIN.TXT", with_line(chain_txt, 9, " 100 "), false, 100, 5400},
        {"ChainWidthZero", "CHAIN.TXT", with_line(chain_txt, 9, "0"), false, 0, 5400},
        {"ChainWidthWidestKept", "CHAIN.TXT", with_line(chain_txt, 9, "40000"), false, 32767,
         5400},
        {"ChainWidthPastRange", "CHAIN.TXT", with_line(chain_txt, 9, "65536"), false, 0, 5400},
        {"ChainWidthWord", "CHAIN.TXT", with_line(chain_txt, 9, "wide"), false, 0, 5400},
        // WWIV writes the seconds with a fraction, right-aligned in eight places.
        {"ChainSecondsAsWwiv", "CHAIN.TXT", with_line(chain_txt, 16, "    5400.00"), false, 80,
         5400},
        {"ChainSecondsFraction", "CHAIN.TXT", with_line(chain_txt, 16, "2225.78"), false, 80,
         2225},
        {"ChainSecondsExponent", "CHAIN.TXT", with_line(chain_txt, 16, "1e3"), false, 80,
         no_limit},
        {"ChainSecondsMissing", "CHAIN.TXT", first_lines(chain_txt, 15), false, 80, no_limit},
        // No format's name: only the first two lines are read, whatever the rest says.
        {"ChainAsCallerSys", "CALLER.SYS",
         with_line(with_line(with_line(chain_txt, 14, "0"), 9, "40"), 16, "5"), false, 0,
         no_limit},
        {"Door32AsCallerTxt", "CALLER.TXT", with_line(door32_sys, 10, "0"), false, 0, no_limit},
        {"DoorSysAsBackup", "DOOR.SYS.BAK", with_line(door_sys, 20, "NG"), false, 0, no_limit},
    }),
    support::case_name);

// Where a DOOR32.SYS says the caller is: comm type 2 (telnet) with a handle other than 0 is a
// socket if the handle is one, with line 2's text for the log when it is not; anything else is
// the standard streams. Every other format is the standard streams.
struct LineCase {
    std::string label;
    std::string path;
    std::string comm_type, handle;  // lines 1 and 2
    door::LineKind kind;
    std::intptr_t socket;
};

class DropLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(DropLine, IsWhereLines1And2Say) {
    const LineCase& row = GetParam();
    const door::Caller caller = caller_of(
        row.path, dos_text(with_line(with_line(door32_sys, 1, row.comm_type), 2, row.handle)));
    EXPECT_EQ(caller.line.kind, row.kind);
    if (row.kind != door::LineKind::socket_if_one) return;
    EXPECT_EQ(caller.line.socket, row.socket);
    EXPECT_EQ(std::string(caller.line.stated), row.handle);
}

INSTANTIATE_TEST_SUITE_P(
    Door32, DropLine,
    ::testing::ValuesIn(std::vector<LineCase>{
        {"TelnetSocket", "DOOR32.SYS", "2", "5", door::LineKind::socket_if_one, 5},
        {"TelnetOnStandardStreams", "DOOR32.SYS", "2", "0", door::LineKind::standard_streams, 0},
        // ENiGMA½ writes 2 and -1 for stdio doors; the sysop's log learns of it.
        {"TelnetNoHandle", "door32.sys", "2", "-1", door::LineKind::socket_if_one, -1},
        {"TelnetHandleNoNumber", "DOOR32.SYS", "2", "14x", door::LineKind::socket_if_one, -1},
        // Envy writes its own socket on line 2 of a local logon.
        {"LocalWithHandle", "DOOR32.SYS", "0", "4", door::LineKind::standard_streams, 0},
        {"Serial", "DOOR32.SYS", "1", "5", door::LineKind::standard_streams, 0},
        {"OtherName", "CALLER.TXT", "2", "5", door::LineKind::standard_streams, 0},
    }),
    support::case_name);

}  // namespace
