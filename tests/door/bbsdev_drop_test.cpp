// SPDX-License-Identifier: MIT
// The BBSDEV.DRP reader: every line's rule, the text's own rules (UTF-8 without a byte-order
// mark, CR LF or LF, no bare CR), the versions it reads and those it refuses, what it takes from
// a valid file, and how it tells a BBSDEV.DRP from the drop files of the older formats.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "door/bbsdev_drop.hpp"
#include "tests/support/cases.hpp"

namespace {

using support::PrintTo;
namespace bbsdev_drop = door::bbsdev_drop;
using door::longest_name;

// 2026-08-29T19:00:00Z: the tests' "now", an hour before the file's time of logoff.
constexpr std::int64_t now = 1788030000;

// A valid file, one value per line.
std::vector<std::string> valid_lines() {
    return {"1.0",        "socket",    "7",     "Jos\xC3\xA9",      "u-1234", "80", "25", "Y",
            "N",          "",          "2026-08-29T20:00:00Z", "UTF-8", "en-US",
            "ENiGMA 0.9", "Test Board", "Sysop", "255",  "1",      "N"};
}

std::string joined(const std::vector<std::string>& lines, std::string_view end = "\r\n") {
    std::string file;
    for (const std::string& line : lines) file += line + std::string(end);
    return file;
}

std::string with_line(int line, std::string value) {
    std::vector<std::string> lines = valid_lines();
    lines[line - 1] = std::move(value);
    return joined(lines);
}

struct RefusedCase {
    std::string label;
    std::string file;
    int line;             // the line the refusal names
    std::string reason;   // a piece of its reason
};

std::vector<RefusedCase> refused_cases() {
    std::vector<std::string> short_by_one = valid_lines();
    short_by_one.pop_back();
    std::vector<RefusedCase> cases = {
        {"ByteOrderMark", "\xEF\xBB\xBF" + joined(valid_lines()), 1, "byte-order mark"},
        {"BareCr", joined(valid_lines(), "\r"), 1, "CR"},
        {"BareCrInsideALine", with_line(16, "Sys\rop"), 16, "CR"},
        {"InvalidUtf8", with_line(14, "BBS \xC3("), 14, "UTF-8"},
        {"OverlongUtf8", with_line(4, "\xC0\xAF"), 4, "UTF-8"},
        {"TooLong", joined(valid_lines()) + std::string(bbsdev_drop::longest_file, 'x'), 0,
         "longer"},
        {"VersionNoDot", with_line(1, "1"), 1, "MAJOR.MINOR"},
        {"VersionLetters", with_line(1, "1.x"), 1, "MAJOR.MINOR"},
        {"MajorTwo", with_line(1, "2.0"), 1, "major version 1"},
        {"MajorZero", with_line(1, "0.9"), 1, "major version 1"},
        {"LineMissing", joined(short_by_one), 19, "missing"},
        {"LineAppendedToOnePointZero", joined(valid_lines()) + "extra\r\n", 20, "19 lines"},
        {"CommTypeUnknown", with_line(2, "telnet"), 2, "'telnet'"},
        {"CommTypeUpperCase", with_line(2, "SOCKET"), 2, "'SOCKET'"},
        {"SocketWithoutDescriptor", with_line(3, ""), 3, "descriptor"},
        {"SocketNegative", with_line(3, "-1"), 3, "descriptor"},
        {"AliasEmpty", with_line(4, ""), 4, "alias"},
        {"AliasOnlyControls", with_line(4, "\x07\x1B"), 4, "control characters"},
        // C1 controls (CSI, OSC, NEL) are shown as '?' as C0 ones are.
        {"AliasOnlyC1Controls", with_line(4, "\xC2\x9B\xC2\x9D\xC2\x85"), 4, "'\?\?\?'"},
        {"UserKeyEmpty", with_line(5, ""), 5, "user key"},
        {"WidthZero", with_line(6, "0"), 6, "width"},
        {"WidthTooBig", with_line(6, "65536"), 6, "width"},
        {"HeightWord", with_line(7, "tall"), 7, "height"},
        {"AnsiLowerCase", with_line(8, "y"), 8, "ANSI"},
        {"AnsiEmpty", with_line(8, ""), 8, "Y or N for ANSI"},
        {"RipEmpty", with_line(9, ""), 9, "RIP"},
        {"LogoffLocalTime", with_line(11, "2026-08-29T20:00:00"), 11, "RFC 3339"},
        {"LogoffOffset", with_line(11, "2026-08-29T22:00:00+02:00"), 11, "RFC 3339"},
        {"LogoffNoDay", with_line(11, "2026-02-30T20:00:00Z"), 11, "RFC 3339"},
        {"LogoffNoLeapDay", with_line(11, "2027-02-29T20:00:00Z"), 11, "RFC 3339"},
        {"LogoffPassed", with_line(11, "2026-08-29T18:59:59Z"), 11, "passed"},
        {"LogoffNow", with_line(11, "2026-08-29T19:00:00Z"), 11, "passed"},
        {"EncodingEmpty", with_line(12, ""), 12, "encoding ''"},
        {"EncodingOther", with_line(12, "ISO-8859-1"), 12, "'ISO-8859-1'"},
        {"EncodingWithC1Controls", with_line(12, "UTF-8\xC2\x9B" "2J\xC2\x80"), 12, "'UTF-8?2J?'"},
        {"LanguageEmpty", with_line(13, ""), 13, "language"},
        {"LanguageBadSubtag", with_line(13, "en--US"), 13, "language"},
        {"BoardNameEmpty", with_line(15, ""), 15, "board"},
        {"AccessLevelWord", with_line(17, "admin"), 17, "access level"},
        {"NodeNegative", with_line(18, "-1"), 18, "node"},
        {"OperatorDisplayWord", with_line(19, "yes"), 19, "operator"},
    };
    for (const char* hardware : {"serial", "winserial", "uart", "fossil"})
        cases.push_back({std::string("Hardware_") + hardware, with_line(2, hardware), 2,
                         "'" + std::string(hardware) + "' is hardware"});
    for (const char* type : {"stdio", "local"}) {
        std::vector<std::string> lines = valid_lines();
        lines[1] = type;
        lines[2] = "7";
        cases.push_back({std::string("ParameterOn_") + type, joined(lines), 3, "takes none"});
    }
    return cases;
}

class BbsdevRefused : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(BbsdevRefused, NamesTheLineAndTheReason) {
    const RefusedCase& row = GetParam();
    door::Caller caller{};
    caller.name[0] = 'x';
    bbsdev_drop::Refusal refusal{};
    ASSERT_FALSE(bbsdev_drop::parse(row.file, now, caller, refusal));
    EXPECT_EQ(caller.name[0], 'x') << "a refused file filled the caller";
    EXPECT_EQ(refusal.line, row.line) << refusal.reason;
    EXPECT_NE(std::string(refusal.reason).find(row.reason), std::string::npos) << refusal.reason;
    // A reason is one line of the log: no control character of the file reaches it, C0 or C1
    // (U+0080 to U+009F, C2 80 to C2 9F in UTF-8).
    for (const char* at = refusal.reason; *at != '\0'; ++at) {
        const auto byte = static_cast<unsigned char>(*at);
        EXPECT_TRUE(byte >= 0x20 && byte != 0x7F) << refusal.reason;
        if (byte == 0xC2) {
            EXPECT_GE(static_cast<unsigned char>(at[1]), 0xA0) << refusal.reason;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Rules, BbsdevRefused, ::testing::ValuesIn(refused_cases()),
                         support::case_name);

struct AcceptedCase {
    std::string label;
    std::string file;
    door::LineKind line;
    std::intptr_t socket;
    bbsdev_drop::Encoding encoding;
    std::int64_t logoff;  // 0: none
    std::string alias;   // in CP437
};

std::vector<AcceptedCase> accepted_cases() {
    using door::LineKind;
    using door::Encoding;
    constexpr std::int64_t logoff = now + 3600;
    std::vector<std::string> stdio = valid_lines();
    stdio[1] = "stdio";
    stdio[2] = "";
    stdio[10] = "";
    stdio[11] = "IBM437";
    std::vector<std::string> later_minor = valid_lines();
    later_minor[0] = "1.7";
    later_minor.push_back("a line version 1.7 added");
    std::vector<std::string> local = stdio;
    local[1] = "local";
    local[11] = "csPC8CodePage437";
    local[16] = "sysop";
    std::vector<std::string> last_line_open = valid_lines();
    std::string unended = joined(last_line_open);
    unended.resize(unended.size() - 2);
    return {
        {"SocketCrLf", joined(valid_lines()), LineKind::socket, 7, Encoding::utf8, logoff,
         "Jos\x82"},
        {"SocketLfOnly", joined(valid_lines(), "\n"), LineKind::socket, 7, Encoding::utf8,
         logoff, "Jos\x82"},
        {"LastLineWithoutLineEnd", unended, LineKind::socket, 7, Encoding::utf8, logoff,
         "Jos\x82"},
        {"SocketZeroIsADescriptor", with_line(3, "0"), LineKind::socket, 0, Encoding::utf8,
         logoff, "Jos\x82"},
        {"MinorSevenAppendsALine", joined(later_minor), LineKind::socket, 7, Encoding::utf8,
         logoff, "Jos\x82"},
        {"StdioNoLogoffIbm437", joined(stdio), LineKind::standard_streams, -1, Encoding::cp437, 0,
         "Jos\x82"},
        {"LocalAliasOfCp437", joined(local), LineKind::standard_streams, -1, Encoding::cp437, 0,
         "Jos\x82"},
        {"EncodingCaseIgnored", with_line(12, "utf-8"), LineKind::socket, 7, Encoding::utf8,
         logoff, "Jos\x82"},
        {"EncodingCp437", with_line(12, "cp437"), LineKind::socket, 7, Encoding::cp437, logoff,
         "Jos\x82"},
        {"Encoding437", with_line(12, "437"), LineKind::socket, 7, Encoding::cp437, logoff,
         "Jos\x82"},
        {"LogoffFraction", with_line(11, "2026-08-29T20:00:00.250Z"), LineKind::socket, 7,
         Encoding::utf8, logoff, "Jos\x82"},
        {"LogoffLeapDay", with_line(11, "2028-02-29T00:00:00Z"), LineKind::socket, 7,
         Encoding::utf8, 1835395200, "Jos\x82"},
        // Past 2038, where a 32-bit time_t ends.
        {"LogoffLastSecondOfYear9999", with_line(11, "9999-12-31T23:59:59Z"), LineKind::socket,
         7, Encoding::utf8, 253402300799, "Jos\x82"},
        {"AliasControlsDropped", with_line(4, "\x1B[2JBo\x07" "b\xC2\x9B"), LineKind::socket, 7,
         Encoding::utf8, logoff, "[2JBob"},
    };
}

class BbsdevAccepted : public ::testing::TestWithParam<AcceptedCase> {};

TEST_P(BbsdevAccepted, GivesTheLineEncodingLogoffAndAlias) {
    const AcceptedCase& row = GetParam();
    door::Caller caller{};
    bbsdev_drop::Refusal refusal{};
    ASSERT_TRUE(bbsdev_drop::parse(row.file, now, caller, refusal))
        << "line " << refusal.line << ": " << refusal.reason;
    EXPECT_EQ(caller.line.kind, row.line);
    EXPECT_EQ(caller.line.socket, row.socket);
    EXPECT_EQ(caller.encoding, row.encoding);
    EXPECT_EQ(caller.has_logoff, row.logoff != 0);
    EXPECT_EQ(caller.has_logoff ? caller.logoff : 0, row.logoff);
    EXPECT_EQ(std::string(caller.name), row.alias);
    EXPECT_TRUE(bbsdev_drop::looks_like(row.file));
}

INSTANTIATE_TEST_SUITE_P(Files, BbsdevAccepted, ::testing::ValuesIn(accepted_cases()),
                         support::case_name);

// The terminal, from line 8 (ANSI) and line 6 (the width): a caller without ANSI is served,
// not refused, and every width of the format's range is kept as far as the door counts.
struct TerminalCase {
    std::string label;
    std::string ansi, width;  // lines 8 and 6
    bool text_only;
    int columns;
};

class BbsdevTerminal : public ::testing::TestWithParam<TerminalCase> {};

TEST_P(BbsdevTerminal, IsWhatLines8And6Say) {
    const TerminalCase& row = GetParam();
    std::vector<std::string> lines = valid_lines();
    lines[7] = row.ansi;
    lines[5] = row.width;
    door::Caller caller{};
    bbsdev_drop::Refusal refusal{};
    ASSERT_TRUE(bbsdev_drop::parse(joined(lines), now, caller, refusal))
        << "line " << refusal.line << ": " << refusal.reason;
    EXPECT_EQ(caller.terminal.text_only, row.text_only);
    EXPECT_EQ(caller.terminal.columns, row.columns);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, BbsdevTerminal,
    ::testing::ValuesIn(std::vector<TerminalCase>{
        {"Ansi80", "Y", "80", false, 80},
        {"NoAnsi", "N", "80", true, 80},
        {"NoAnsiNarrow", "N", "40", true, 40},
        {"AnsiWide", "Y", "132", false, 132},
        {"OneColumn", "Y", "1", false, 1},
        {"WidestTheDoorCounts", "Y", "32767", false, 32767},
        {"WiderKeptAsTheWidest", "N", "65535", true, 32767},
    }),
    support::case_name);

// What a name in UTF-8 shows as in CP437: CP437's own characters as its bytes, other Latin
// letters plainly, the rest '?', controls dropped, cut to the longest name the door keeps.
struct NameCase {
    std::string label;
    std::string utf8;
    std::string cp437;
};

class BbsdevAlias : public ::testing::TestWithParam<NameCase> {};

TEST_P(BbsdevAlias, IsShownInCp437) {
    char shown[longest_name + 1];
    std::memset(shown, 0x7F, sizeof shown);
    bbsdev_drop::name_in_cp437(GetParam().utf8, shown);
    EXPECT_EQ(std::string(shown), GetParam().cp437);
}

INSTANTIATE_TEST_SUITE_P(
    Names, BbsdevAlias,
    ::testing::ValuesIn(std::vector<NameCase>{
        {"Ascii", "Bob", "Bob"},
        {"Cp437Letters", "J\xC3\xB6rg M\xC3\xBCller \xC3\x87", "J\x94rg M\x81ller \x80"},
        {"LatinPlainForms", "\xC5\x81ukasz \xC4\x8C" "ech", "Lukasz Cech"},
        {"TwoLetterForm", "\xC5\x92uvre", "OEuvre"},
        {"NoPlainForm", "\xE6\x97\xA5 \xF0\x9F\x98\x80", "? ?"},
        {"C0C1AndDelDropped", "a\x01" "b\x7F" "c\xC2\x85" "d", "abcd"},
        {"CutAtTheLongestName", std::string(60, 'n'), std::string(longest_name, 'n')},
        {"TwoLetterFormNotSplitAtTheCut",
         std::string(longest_name - 1, 'n') + "\xC5\x92",
         std::string(longest_name - 1, 'n')},
    }),
    support::case_name);

// Only a BBSDEV.DRP's first two lines look like one; the older formats' never do.
struct ShapeCase {
    std::string label;
    std::string start;
    bool bbsdev;
};

class BbsdevShape : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(BbsdevShape, IsTold) {
    EXPECT_EQ(bbsdev_drop::looks_like(GetParam().start), GetParam().bbsdev);
}

INSTANTIATE_TEST_SUITE_P(
    Files, BbsdevShape,
    ::testing::ValuesIn(std::vector<ShapeCase>{
        {"Bbsdev", "1.0\r\nstdio\r\n", true},
        {"BbsdevLf", "1.3\nsocket\n", true},
        {"BbsdevBomBareCr", "\xEF\xBB\xBF" "1.0\rlocal\r", true},
        {"BbsdevHardware", "1.0\r\nfossil\r\n", true},
        {"BbsdevMajorTwo", "2.0\r\nsocket\r\n", true},
        {"Door32Sys", "2\r\n5\r\n38400\r\nBoard\r\n", false},
        {"DoorSys", "COM0:\r\n38400\r\n8\r\n1\r\n", false},
        {"DorinfoBoardNamedLikeAVersion", "1.0\r\nTHE\r\nSYSOP\r\n", false},
        {"ChainTxt", "12\r\nzerocool\r\nJane Smith\r\n", false},
        {"VersionOnly", "1.0\r\n", false},
        {"SecondLineUnended", "1.0\r\nstdio", false},
        {"Empty", "", false},
    }),
    support::case_name);

}  // namespace
