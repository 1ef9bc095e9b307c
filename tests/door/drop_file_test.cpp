// SPDX-License-Identifier: MIT
// The caller's name from the drop files boards write, in whole-program runs of the built door:
// each format as a board fills it, under the names and cases boards use, and cut short before
// the name's line. The greeting of the plain display shows the name the door took. Then the
// files real boards wrote: what the reader takes from each, the bytes an ANSI caller of each
// gets (today's, byte for byte), and the time left ending the key prompt.

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "door/bbsdev_drop.hpp"
#include "door/drop_file.hpp"

#include "tests/support/bytes.hpp"
#include "tests/support/cases.hpp"
#include "tests/support/door_directory.hpp"
#include "tests/support/door_launch.hpp"
#include "tests/support/drop_files.hpp"
#include "tests/support/process.hpp"

namespace {

using support::DoorDirectory;
using support::Lines;
using support::board_file;
using support::dos_text;
using support::first_lines;
using support::with_dos_line;
using support::with_line;
using support::PrintTo;
using support::chain_txt;
using support::door32_sys;
using support::door_sys;
using support::dorinfo_def;

// One content of a drop file and the name the door must show for it.
struct Contents {
    std::string label;
    std::string bytes;
    std::string name;
};

// A format: the contents tried and the paths they are tried under.
struct Format {
    std::vector<Contents> contents;
    std::vector<std::string> paths;
};

const std::string long_text(600, 'x');
const std::string long_alias = "STARGAZER" + std::string(55, 'x');

const Format formats[] = {
    {{
         {"DoorSysFull", dos_text(door_sys), "Nightowl"},
         {"DoorSysNoAlias", dos_text(with_line(door_sys, 36, "")), "John Q. Public"},
         {"DoorSysOldForm", dos_text(first_lines(door_sys, 31)), "John Q. Public"},
         {"DoorSysCtrlZBeforeAlias", dos_text(first_lines(door_sys, 20)) + "\x1A" +
              dos_text(std::vector(door_sys.begin() + 20, door_sys.end())),
          "John Q. Public"},
         // Lines of any length before the name; the alias cut at 49 bytes.
         {"DoorSysLongLines",
          dos_text(with_line(with_line(with_line(door_sys, 1, long_text), 33, long_text), 36,
                             long_alias)),
          "Stargazer" + std::string(40, 'x')},
         {"DoorSysEndsBeforeName", dos_text(first_lines(door_sys, 9)), ""},
     },
     {"DOOR.SYS", "door.sys", "Door.Sys", "node3/DOOR.SYS"}},
    {{
         {"Door32Full", dos_text(door32_sys), "Zerocool"},
         {"Door32NoHandle", dos_text(with_line(door32_sys, 7, "")), "Jane Smith"},
         {"Door32EndsAtRealName", dos_text(first_lines(door32_sys, 6)), "Jane Smith"},
         // LF line ends, and no line end after the last line.
         {"Door32LfEndsHandleUnended", "2\n5\n38400\nBBS\n42\nJANE SMITH\nzero cool", "Zero Cool"},
         {"Door32EndsBeforeName", dos_text(first_lines(door32_sys, 5)), ""},
     },
     {"DOOR32.SYS", "door32.sys", "node3/DOOR32.SYS", "node3/door32.sys"}},
    {{
         {"DorinfoFull", dos_text(dorinfo_def), "Jose Canseco"},
         {"DorinfoNoLastName", dos_text(with_line(dorinfo_def, 8, "")), "Jose"},
         {"DorinfoNoFirstName", dos_text(with_line(dorinfo_def, 7, "")), "Canseco"},
         {"DorinfoEndsAtFirstName", dos_text(first_lines(dorinfo_def, 7)), "Jose"},
         // The joined name is cut at 49 bytes, the blank counted.
         {"DorinfoLongNames",
          dos_text(with_line(with_line(dorinfo_def, 7, std::string(30, 'A')), 8,
                             std::string(30, 'B'))),
          "A" + std::string(29, 'a') + " B" + std::string(17, 'b')},
         {"DorinfoEndsBeforeName", dos_text(first_lines(dorinfo_def, 6)), ""},
     },
     {"DORINFO1.DEF", "dorinfo1.def", "DORINFO.DEF", "dorinfo9.def", "node3/DORINFOA.DEF",
      "DORINFOz.DEF"}},
    {{
         {"ChainFull", dos_text(chain_txt), "Editor"},
         {"ChainEndsBeforeName", dos_text(first_lines(chain_txt, 1)), ""},
     },
     {"CHAIN.TXT", "chain.txt", "node3/CHAIN.TXT"}},
    // Names that fit no format take line 2, whatever the file holds, as the door always did.
    {{
         {"Door32AsOther", dos_text(door32_sys), "5"},
         {"DorinfoAsOther", dos_text(dorinfo_def), "The"},
         {"DoorSysAsOther", dos_text(door_sys), "38400"},
     },
     {"CALLER.TXT", "DOOR32.SYS.BAK", "XDOOR.SYS", "DORINFO0.DEF", "DORINFO10.DEF",
      "DORINFO_.DEF", "door32.sys/CALLER.TXT"}},
};

struct DropCase {
    std::string label;
    std::string path;
    std::string bytes;
    std::string name;
};

void PrintTo(const DropCase& value, std::ostream* out) { *out << value.path; }

std::string identifier(std::string_view text) {
    std::string label;
    for (char byte : text) label += std::isalnum(static_cast<unsigned char>(byte)) ? byte : '_';
    return label;
}

std::vector<DropCase> every_case() {
    std::vector<DropCase> cases;
    for (const Format& format : formats)
        for (const Contents& contents : format.contents)
            for (const std::string& path : format.paths)
                cases.push_back({contents.label + "_" + identifier(path), path, contents.bytes,
                                 contents.name});
    return cases;
}

// 13:00, an odd hour: the heading is yellow.
constexpr const char* odd_hour_clock = "2026-12-22 13:00:00";
const std::string greeting = "'s quote for this logon is, ";

support::Result run_door(const DoorDirectory& directory, const std::string& caller_path) {
    return support::run_frozen_door(directory.path(), odd_hour_clock, {caller_path});
}

// The name in the plain display's heading, between its colour and the greeting.
std::string shown_name(const std::string& output) {
    const std::size_t end = output.find(greeting);
    if (end == std::string::npos) return "(no greeting in: " + output + ")";
    const std::string colour = "\r\n\e[33m";
    const std::size_t start = output.rfind(colour, end);
    if (start == std::string::npos) return "(no heading colour in: " + output + ")";
    return output.substr(start + colour.size(), end - start - colour.size());
}

class DropFile : public ::testing::TestWithParam<DropCase> {};

TEST_P(DropFile, GreetsTheCallerByTheFormatsName) {
    const DropCase& row = GetParam();
    DoorDirectory directory;
    directory.write("VELMORA.INI", "0 0 0 0 0 0 1");
    directory.write("VELMORA.0", "#A\n#A\n");
    const std::filesystem::path folder = std::filesystem::path(row.path).parent_path();
    if (!folder.empty()) std::filesystem::create_directories(directory.file(folder.string()));
    directory.write(row.path, row.bytes);

    const support::Result result = run_door(directory, row.path);
    EXPECT_EQ(result.finish.signal, 0);
    EXPECT_EQ(result.finish.exit_code, 0);
    EXPECT_EQ(shown_name(result.output), row.name);
}

INSTANTIATE_TEST_SUITE_P(Boards, DropFile, ::testing::ValuesIn(every_case()),
                         support::case_name);

// ---------------------------------------------------------------------------------------------
// Names are shown, never obeyed

// A name with control bytes in it, as a board or a caller may put there; the door drops every
// byte from 0x00 to 0x1F and DEL, and the rest is the name, for its length too.
struct ControlCase {
    std::string label;
    std::string line;     // line 2 of CHAIN.TXT
    std::string cleaned;  // the same line as the door keeps it
    std::string shown;    // capitalised
    bool short_name;
};

class NameControls : public ::testing::TestWithParam<ControlCase> {};

support::Result run_shifted(const std::string& name_line) {
    DoorDirectory directory;
    // Colour shifting on: the quote's scheme tells the short-name cue.
    directory.write("VELMORA.INI", "0 0 0 0 0 1 1");
    directory.write("VELMORA.0", "#Hi#Hi");
    directory.write("CHAIN.TXT", "27\r\n" + name_line + "\r\nREAL NAME\r\n");
    return run_door(directory, "CHAIN.TXT");
}

TEST_P(NameControls, ReachTheCallerAsTheNameWithoutThem) {
    const ControlCase& row = GetParam();
    const support::Result dirty = run_shifted(row.line);
    const support::Result clean = run_shifted(row.cleaned);
    EXPECT_EQ(dirty.finish.signal, 0);
    EXPECT_EQ(dirty.finish.exit_code, 0);
    EXPECT_EQ(shown_name(dirty.output), row.shown);
    // Byte for byte what the name without its control bytes gives: none of them, nor anything
    // they would have started, reaches the terminal.
    EXPECT_TRUE(support::same_bytes(clean.output, dirty.output));
    const std::string scheme = row.short_name ? "\e[0;31mH\e[1mi" : "\e[0;35mH\e[1mi";
    EXPECT_NE(dirty.output.find(scheme), std::string::npos)
        << (row.short_name ? "a long name's scheme for a short name" : "a short name's scheme");
}

using namespace std::string_literals;

INSTANTIATE_TEST_SUITE_P(
    Names, NameControls,
    ::testing::ValuesIn(std::vector<ControlCase>{
        // Six bytes as written, five as shown: a short name.
        {"EscCsi", "\e[2JAl", "[2JAl", "[2jal", true},
        {"EscOscBel", "\e]0;pwned\aBob", "]0;pwnedBob", "]0;pwnedbob", false},
        // The NUL no longer ends the name.
        {"Nul", "Bob\0Smith"s, "BobSmith", "Bobsmith", false},
        {"Del", "Bobby\x7F", "Bobby", "Bobby", true},
        {"Tab", "Bob\tby", "Bobby", "Bobby", true},
        {"OtherC0Controls", "\x01" "Bo\b\x1F" "b\x1B", "Bob", "Bob", true},
        // Dropped bytes do not count toward the 49 kept.
        {"ControlsOutsideTheCut", std::string(20, '\e') + "A" + std::string(48, 'b') + "cut",
         "A" + std::string(48, 'b') + "cut", "A" + std::string(48, 'b'), false},
    }),
    support::case_name);

// A drop file that is not there fails as any caller file does, naming the path given.
TEST(DropFileMissing, NamesThePathAndExitsWithOne) {
    DoorDirectory directory;
    directory.write("VELMORA.INI", "0 0 0 0 0 0 1");
    directory.write("VELMORA.0", "#A\n#A\n");
    const support::Result result = run_door(directory, "node3/door32.sys");
    EXPECT_EQ(result.finish.signal, 0);
    EXPECT_EQ(result.finish.exit_code, 1);
    EXPECT_EQ(result.output, "\r\n\aError - Can't read node3/door32.sys\r\n");
}

// ---------------------------------------------------------------------------------------------
// The files real boards wrote (drop-files/README.md says which run wrote which)

// The moment the files are read at, 2026-12-22 13:30:00 UTC: times left count from it.
constexpr std::int64_t read_at = 1797946200;

struct BoardFileCase {
    std::string label;
    std::string file;  // under drop-files/
    bool text_only;
    int columns;
    std::int64_t seconds_left;  // -1: none
};

class BoardFile : public ::testing::TestWithParam<BoardFileCase> {};

// What each board meant: Envy's caller without ANSI is told, and so is every time left.
TEST_P(BoardFile, SaysWhatTheBoardWrote) {
    const BoardFileCase& row = GetParam();
    const std::string bytes = board_file(row.file);
    ASSERT_FALSE(bytes.empty()) << row.file;
    door::Caller caller{};
    if (row.file.ends_with("BBSDEV.DRP")) {
        door::bbsdev_drop::Refusal refusal{};
        ASSERT_TRUE(door::bbsdev_drop::parse(bytes, read_at, caller, refusal)) << refusal.reason;
    } else {
        door::drop_file::DropFileLines lines{};
        lines.layout = &door::drop_file::layout_for(row.file);
        door::drop_file::take_bytes(lines, bytes.data(), bytes.size());
        door::drop_file::compose_caller(lines, read_at, caller);
    }
    EXPECT_EQ(caller.terminal.text_only, row.text_only);
    EXPECT_EQ(caller.terminal.columns, row.columns);
    EXPECT_EQ(caller.has_logoff ? caller.logoff - read_at : -1, row.seconds_left);
}

INSTANTIATE_TEST_SUITE_P(
    Boards, BoardFile,
    ::testing::ValuesIn(std::vector<BoardFileCase>{
        {"EnvyDoor32", "envy-ansi/door32.sys", false, 0, 120 * 60},
        {"EnvyDoorSys", "envy-ansi/door.sys", false, 0, 7200},
        {"EnvyDorinfo", "envy-ansi/dorinfo1.def", false, 0, 120 * 60},
        {"EnvyChain", "envy-ansi/chain.txt", false, 80, 7200},
        {"EnvyDoor32NoAnsi", "envy-no-ansi/door32.sys", true, 0, 120 * 60},
        {"SynchronetDoor32", "synchronet-standard/DOOR32.SYS", false, 0, 60 * 60},
        {"EnigmaDoor32", "enigma/door32.sys", false, 0, 546 * 60},
        {"EnigmaBbsdev", "enigma/BBSDEV.DRP", false, 80, -1},
    }),
    support::case_name);

// An ANSI caller on 80 columns, from every board's file, and a caller file of no format's name
// whose lines would say otherwise: the same bytes as the two-line caller file naming the same
// caller, on both displays with everything on.
struct SameBytesCase {
    std::string label;
    std::string name;   // the caller file's name in the door directory
    std::string bytes;  // its contents
    std::string shown;  // the name it gives, as line 2 of a two-line caller file
};

class AnsiCaller : public ::testing::TestWithParam<SameBytesCase> {};

TEST_P(AnsiCaller, GetsTheTwoLineCallerFilesBytes) {
    const SameBytesCase& row = GetParam();
    ASSERT_FALSE(row.bytes.empty());
    DoorDirectory directory;
    directory.write("VELMORA.0", "#A quote\nof two lines\n#A quote\nof two lines\n");
    directory.write(row.name, row.bytes);
    directory.write("CALLER.TXT", "1\n" + row.shown + "\n");
    const std::string log = "--log=" + directory.file("door.log");
    for (const char* ini : {"0 1 1 1 0 1 1", "1 1 1 1 1 1 1"}) {
        directory.write("VELMORA.INI", ini);
        const support::Result two_lines = support::run_frozen_door(
            directory.path(), odd_hour_clock, {log, "CALLER.TXT"}, "k");
        const support::Result board = support::run_frozen_door(
            directory.path(), odd_hour_clock, {log, row.name}, "k");
        ASSERT_EQ(two_lines.finish.exit_code, 0) << two_lines.output;
        EXPECT_EQ(board.finish.exit_code, 0) << board.output;
        EXPECT_EQ(board.finish.signal, 0);
        EXPECT_TRUE(support::same_bytes(two_lines.output, board.output)) << "settings " << ini;
    }
}

// Envy's CHAIN.TXT with ANSI 0, 40 columns and no time left: no format's name reads any of it.
std::string chain_saying_otherwise() {
    return with_dos_line(with_dos_line(with_dos_line(board_file("envy-ansi/chain.txt"), 14, "0"),
                                       9, "40"),
                         16, "0");
}

INSTANTIATE_TEST_SUITE_P(
    Boards, AnsiCaller,
    ::testing::ValuesIn(std::vector<SameBytesCase>{
        {"EnvyDoor32", "door32.sys", board_file("envy-ansi/door32.sys"), "DarkStar"},
        {"EnvyDoorSys", "door.sys", board_file("envy-ansi/door.sys"), "DarkStar"},
        {"EnvyDorinfo", "dorinfo1.def", board_file("envy-ansi/dorinfo1.def"), "John Public"},
        {"EnvyChain", "chain.txt", board_file("envy-ansi/chain.txt"), "DarkStar"},
        {"SynchronetDoor32", "DOOR32.SYS", board_file("synchronet-standard/DOOR32.SYS"),
         "DarkStar"},
        {"EnigmaDoor32", "door32.sys", board_file("enigma/door32.sys"), "DarkStar"},
        {"EnigmaBbsdev", "BBSDEV.DRP", board_file("enigma/BBSDEV.DRP"), "DarkStar"},
        {"NoFormatsName", "CALLER.SYS", chain_saying_otherwise(), "DarkStar"},
    }),
    support::case_name);

// ---------------------------------------------------------------------------------------------
// The time left ends the key prompt and the pause line, whatever the idle limit

struct TimeLeftCase {
    std::string label;
    std::string ini;    // the plain display's key prompt, or the fancy display's pause line
    std::string name;   // the caller file's name
    std::string bytes;  // its contents
    std::string idle;
    std::chrono::milliseconds waits;  // how long the prompt waits, from the door's start
};

class TimeLeft : public ::testing::TestWithParam<TimeLeftCase> {};

TEST_P(TimeLeft, EndsTheWaitThen) {
    using namespace std::chrono_literals;
    using Clock = std::chrono::steady_clock;
    const TimeLeftCase& row = GetParam();
    DoorDirectory directory;
    directory.write("VELMORA.INI", row.ini);
    directory.write("VELMORA.0", "#A quote\n#A quote\n");
    directory.write(row.name, row.bytes);
    const auto started = Clock::now();
    support::PtySession session(
        support::door_launch_as_board(directory.path(), {"--idle=" + row.idle, row.name}));
    const std::optional<support::Finish> finish = session.wait(row.waits + 10s);
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started);
    ASSERT_TRUE(finish.has_value()) << "still waiting after " << waited.count() << " ms:\n"
                                    << session.output();
    EXPECT_EQ(finish->exit_code, 0);
    EXPECT_EQ(finish->signal, 0);
    EXPECT_NE(session.output().find("quote for this logon"), std::string::npos)
        << session.output();
    // Not before its time: the time left is a limit, not the end of the door's wait at once.
    EXPECT_GE(waited, row.waits - 300ms) << "ended early";
}

using namespace std::chrono_literals;

const std::string prompt = "0 1 0 0 0 0 1", pause_line = "1 0 0 0 1 0 1";

INSTANTIATE_TEST_SUITE_P(
    Formats, TimeLeft,
    ::testing::ValuesIn(std::vector<TimeLeftCase>{
        // In whole minutes, the shortest limit is none left: the prompt ends at once.
        {"Door32NoMinutesLeft", prompt, "door32.sys",
         with_dos_line(board_file("envy-ansi/door32.sys"), 9, "0"), "300", 0ms},
        {"DorinfoNoMinutesLeft", prompt, "dorinfo1.def",
         with_dos_line(board_file("envy-ansi/dorinfo1.def"), 12, "0"), "300", 0ms},
        {"DoorSysTwoSecondsLeft", prompt, "door.sys",
         with_dos_line(board_file("envy-ansi/door.sys"), 18, "2"), "300", 2s},
        {"ChainTwoSecondsLeft", prompt, "chain.txt",
         with_dos_line(board_file("envy-ansi/chain.txt"), 16, "2.00"), "300", 2s},
        {"ChainTwoSecondsLeftAtThePauseLine", pause_line, "chain.txt",
         with_dos_line(board_file("envy-ansi/chain.txt"), 16, "2"), "0", 2s},
        // The idle limit still holds when it comes first, and for a file of no format's name.
        {"Door32IdleLimitFirst", prompt, "door32.sys", board_file("envy-ansi/door32.sys"), "2", 2s},
        {"NoFormatsNameWaitsTheIdleLimit", prompt, "CALLER.SYS", chain_saying_otherwise(), "2",
         2s},
    }),
    support::case_name);

}  // namespace
