// SPDX-License-Identifier: MIT
// velmora-quotes check on door directories: one fault each, with the line a sysop reads; how often
// each quote comes up; the files it skips; the shipped demo data; the command line.

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/quotes/quotes_run.hpp"
#include "tests/support/cases.hpp"
#include "tests/support/door_directory.hpp"
#include "tests/support/special_file.hpp"

namespace {

using namespace std::string_literals;
using quotes_test::findings_in;
using quotes_test::run_quotes;
using support::DoorDirectory;
using support::PrintTo;

std::string repeated(std::size_t count, char byte) { return std::string(count, byte); }

// Lines "line 1\n" up to "line <count>\n".
std::string numbered_lines(int count) {
    std::string lines;
    for (int line = 1; line <= count; ++line) lines += "line " + std::to_string(line) + "\n";
    return lines;
}

// ---------------------------------------------------------------------------------------------
// One fault each

struct FaultCase {
    std::string name;
    std::string settings;  // VELMORA.INI; "none": no such file
    std::map<std::string, std::string> files;
    std::vector<std::string> findings;
    int exit_code;
};

class CheckFault : public ::testing::TestWithParam<FaultCase> {};

TEST_P(CheckFault, IsReportedOnItsLine) {
    const FaultCase& row = GetParam();
    DoorDirectory directory;
    if (row.settings != "none") directory.write("VELMORA.INI", row.settings);
    for (const auto& [name, bytes] : row.files) directory.write(name, bytes);
    const auto run = run_quotes({"check"}, directory.path());
    EXPECT_EQ(findings_in(run.out), row.findings) << run.out;
    EXPECT_EQ(run.exit_code, row.exit_code) << run.out;
    EXPECT_EQ(run.err, "");
}

// Fancy display, key prompt, time panel, one data file.
const std::string fancy_settings = "1 1 1 0 0 0 1";
const std::string good_quotes = "#\nA quote.\n#\nAnother quote.\n";

const std::string pair_text_a = "\n" + repeated(2100, 'a') + "\n";
const std::string pair_text_b = "\n" + repeated(2100, 'b') + "\n";

INSTANTIATE_TEST_SUITE_P(
    OneEach, CheckFault,
    ::testing::ValuesIn(std::vector<FaultCase>{
        {"NoSettings", "none", {{"VELMORA.0", good_quotes}},
         {"VELMORA.INI: error: cannot be opened: No such file or directory; the door stops at "
          "every logon"},
         1},
        {"FileCountZero", "1 1 1 0 0 0 0", {{"VELMORA.0", good_quotes}},
         {"VELMORA.INI: error: file_count is 0; the door has no data file to pick, and every "
          "logon fails"},
         1},
        // The draw modulo -2 is the draw modulo 2: the door uses VELMORA.0 and VELMORA.1.
        {"FileCountNegative", "1 1 1 0 0 0 -2",
         {{"VELMORA.0", good_quotes}, {"VELMORA.1", good_quotes}},
         {"VELMORA.INI: warning: file_count is -2; the door takes it as 2, but setup should hold "
          "a positive count"},
         0},
        {"DataFileMissing", "1 1 1 0 0 0 2", {{"VELMORA.0", good_quotes}},
         {"VELMORA.1: error: missing; the door picks it at 50.0% of logons, and they fail"}, 1},
        {"DataFileEmpty", fancy_settings, {{"VELMORA.0", ""}},
         {"VELMORA.0: error: empty; the door picks it at 100.0% of logons, and they fail"}, 1},
        {"NoMark", fancy_settings, {{"VELMORA.0", "Just text.\n"}},
         {"VELMORA.0: error: no # mark; the door shows the text between two marks: 100.0% of "
          "logons fail"},
         1},
        // 22 bytes, the mark first: only the position on the mark finds it twice.
        {"OneMark", fancy_settings, {{"VELMORA.0", "#\nOnly one mark here.\n"}},
         {"VELMORA.0:1: error: the only # mark; the door shows the text between two marks: "
          "95.5% of logons fail"},
         1},
        // Two quotes of 2102 bytes and one of 4 in 4211 bytes: the second needs 4206 bytes from
        // the first byte of the first, so 110 of the 2103 positions before its mark fail.
        {"NeighboursBeyondTheWindow", "0 0 0 0 0 0 1",
         {{"VELMORA.0", "#" + pair_text_a + "#" + pair_text_b + "#\nok\n"}},
         {"VELMORA.0:2: warning: line is 2100 columns wide; at most 79 fit",
          "VELMORA.0:4: warning: line is 2100 columns wide; at most 79 fit",
          "VELMORA.0:4: error: this quote and the one before it take 4206 bytes with their marks, "
          "more than the door's 4096-byte window: 2.61% of logons fail"},
         1},
        {"LineOf80Columns", fancy_settings,
         {{"VELMORA.0", "#\n" + repeated(79, 'x') + "\n" + repeated(80, 'y') + "\n#\nShort.\n"}},
         {"VELMORA.0:3: error: line is 80 columns wide; at most 79 fit"}, 1},
        {"LineOf80ColumnsInPlainDisplay", "0 1 1 0 0 0 1",
         {{"VELMORA.0", "#\n" + repeated(80, 'y') + "\n#\nShort.\n"}},
         {"VELMORA.0:2: warning: line is 80 columns wide; at most 79 fit"}, 0},
        // The mark's own line feed counts: 11 lines make 12 line feeds, 12 lines 13.
        {"TallWithPanelAndPrompt", fancy_settings,
         {{"VELMORA.0", "#\n" + numbered_lines(11) + "#\n" + numbered_lines(12)}},
         {"VELMORA.0:14: error: quote has 13 line feeds; the fancy display fits at most 12 on 25 "
          "rows (key prompt on)"},
         1},
        {"TallWithoutPanelOrPrompt", "1 0 0 0 0 0 1",
         {{"VELMORA.0", "#\n" + numbered_lines(12) + "#\n" + numbered_lines(13)}},
         {"VELMORA.0:15: error: quote has 14 line feeds; the fancy display fits at most 13 on 25 "
          "rows (key prompt off)"},
         1},
        // The panel ends on row n + 9, above the row the door's cursor goes to anyway.
        {"TallWithPanelOnly", "1 0 1 0 0 0 1",
         {{"VELMORA.0", "#\n" + numbered_lines(12) + "#\n" + numbered_lines(13)}},
         {"VELMORA.0:15: error: quote has 14 line feeds; the fancy display fits at most 13 on 25 "
          "rows (key prompt off)"},
         1},
        {"NoFinalLineEnd", fancy_settings,
         {{"VELMORA.0", "#\nFirst.\n#\nLast, without a line end."}},
         {"VELMORA.0:4: error: quote does not end with a line end; its last line and the caller "
          "box's top border share a row"},
         1},
        {"Tab", fancy_settings, {{"VELMORA.0", "#\nName:\tValue\n#\nx\n"}},
         {"VELMORA.0:2: warning: tab; colour shifting shows it as one blank, and without it the "
          "terminal moves to the next 8-column stop"},
         0},
        {"Escape", fancy_settings, {{"VELMORA.0", "#\nRed \x1B[31malert\x1B[0m\n#\nx\n"}},
         {"VELMORA.0:2: error: ESC byte; a control sequence in a quote can change the caller's "
          "terminal"},
         1},
        {"Bell", fancy_settings, {{"VELMORA.0", "#\nRing\a\n#\nx\n"}},
         {"VELMORA.0:2: warning: control byte 0x07 (BEL); the caller's terminal acts on it "
          "instead of showing it"},
         0},
        {"Nul", fancy_settings, {{"VELMORA.0", "#\nA NUL\0 here\n#\nx\n"s}},
         {"VELMORA.0:2: error: NUL byte; the door's search for the quote's marks stops there, "
          "and logons that reach it fail"},
         1},
        {"Utf8", fancy_settings, {{"VELMORA.0", "#\nCaf\xC3\xA9\n#\nx\n"}},
         {"VELMORA.0:2: warning: bytes C3 A9 look like UTF-8; the file is probably not CP437, and "
          "callers see 2 glyphs for that letter"},
         0},
        // A CP437 letter is a column with colour shifting too, where the CR of a DOS line end
        // is a blank: 79 columns of text take 80.
        {"GlyphInALineWithCrLf", fancy_settings,
         {{"VELMORA.0", "#\nCaf\x82 " + repeated(74, 'x') + "\r\n#\nShort.\n"}},
         {"VELMORA.0:2: error: line is 80 columns wide; at most 79 fit"}, 1},
        // The closing mark at the end closes a quote with the mark at the start: the 17
        // positions of "Another quote." and its mark, of 29, show nothing.
        {"EmptyQuoteAtTheEnd", fancy_settings, {{"VELMORA.0", good_quotes + "#"}},
         {"VELMORA.0:5: error: empty quote; 58.6% of logons show nothing"}, 1},
        // The 11 positions of "A quote." and its mark, of 29.
        {"EmptyQuoteBetweenTwoMarks", fancy_settings,
         {{"VELMORA.0", "#\nA quote.\n##\nAnother quote.\n"}},
         {"VELMORA.0:3: error: empty quote; 37.9% of logons show nothing"}, 1},
        // A last line that is a mark opens a quote of its line end alone, up to the first mark:
        // the 17 positions of "Another quote." and its mark, of 30, show nothing.
        {"MarkOnTheLastLine", fancy_settings, {{"VELMORA.0", good_quotes + "#\n"}},
         {"VELMORA.0:5: error: empty quote; 56.7% of logons show nothing"}, 1},
        // Line ends alone between two marks: the 13 positions of "A quote." and its mark, of 37.
        {"QuoteOfLineEndsAlone", fancy_settings,
         {{"VELMORA.0", "#\r\nA quote.\r\n#\r\n\r\n#\r\nAnother quote.\r\n"}},
         {"VELMORA.0:3: error: empty quote; 35.1% of logons show nothing"}, 1},
        {"ByteFF", fancy_settings,
         {{"VELMORA.0", "#\nA quote with byte FF here: \xFF and the end.\n#\nx\n"}},
         {"VELMORA.0:2: warning: byte 0xFF; telnet takes it for the start of a command, so a "
          "board that passes it on undoubled (Synchronet's Standard I/O, Mystic on Linux, WWIV) "
          "loses it and the byte after it"},
         0},
        // What a save cut short leaves: the name and six letters or digits; nothing else is one.
        {"StrayTemporaryFile", fancy_settings,
         {{"VELMORA.0", good_quotes},
          {"VELMORA.INI.a1B2c3", fancy_settings},
          {"VELMORA.INI.a1B2c", fancy_settings},
          {"VELMORA.INI.a1B2c3d", fancy_settings},
          {"VELMORA.INI.a1-2c3", fancy_settings}},
         {"VELMORA.INI.a1B2c3: warning: stray temporary file of an interrupted save; remove it"},
         0},
    }),
    support::case_name);

// What import's --max-lines let in, check lets in on the plain style; the fancy display fits
// what it fits whatever the option says.
struct MaxLinesCase {
    std::string name;
    std::string settings;
    std::vector<std::string> arguments;
    std::vector<std::string> findings;
    int exit_code;
};

void PrintTo(const MaxLinesCase& value, std::ostream* out) { *out << value.name; }

class CheckMaxLines : public ::testing::TestWithParam<MaxLinesCase> {};

TEST_P(CheckMaxLines, JudgesQuoteHeights) {
    const MaxLinesCase& row = GetParam();
    DoorDirectory directory;
    directory.write("VELMORA.INI", row.settings);
    // 20 lines, then 21: 21 and 22 line feeds with the marks' own.
    directory.write("VELMORA.0", "#\n" + numbered_lines(20) + "#\n" + numbered_lines(21));
    const auto run = run_quotes(row.arguments, directory.path());
    EXPECT_EQ(findings_in(run.out), row.findings) << run.out;
    EXPECT_EQ(run.exit_code, row.exit_code) << run.out;
}

const std::string plain_settings = "0 0 0 0 0 0 1";
INSTANTIATE_TEST_SUITE_P(
    Settings, CheckMaxLines,
    ::testing::ValuesIn(std::vector<MaxLinesCase>{
        // The first quote's picks wrap around the file's end, so it comes last.
        {"PlainWithoutOption", plain_settings, {"check"},
         {"VELMORA.0:23: warning: quote has 22 line feeds; the fancy display fits at most 13 on "
          "25 rows (key prompt off)",
          "VELMORA.0:2: warning: quote has 21 line feeds; the fancy display fits at most 13 on 25 "
          "rows (key prompt off)"},
         0},
        {"PlainWithOption", plain_settings, {"check", "--max-lines=20"},
         {"VELMORA.0:23: warning: quote has 22 line feeds; --max-lines=20 allows 21, one after its "
          "mark and one a line"},
         0},
        {"PlainWithOptionAfterDirectory", plain_settings, {"check", ".", "--max-lines", "21"}, {},
         0},
        {"FancyWithOption", "1 0 0 0 0 0 1", {"check", "--max-lines=21"},
         {"VELMORA.0:23: error: quote has 22 line feeds; the fancy display fits at most 13 on 25 "
          "rows (key prompt off)",
          "VELMORA.0:2: error: quote has 21 line feeds; the fancy display fits at most 13 on 25 "
          "rows (key prompt off)"},
         1},
    }),
    [](const auto& info) { return info.param.name; });

// A FIFO in place of a file would block the open for ever, as it would the door's: each is
// reported instead, and the check ends (a hang shows as the run killed at its deadline).
struct SpecialCase {
    std::string name;
    std::string file;
    std::string finding;
};

class CheckSpecialFile : public ::testing::TestWithParam<SpecialCase> {};

TEST_P(CheckSpecialFile, IsReportedWithoutBlocking) {
    const SpecialCase& row = GetParam();
    DoorDirectory directory;
    directory.write("VELMORA.INI", "0 0 0 0 0 0 1");
    directory.write("VELMORA.0", good_quotes);
    std::remove(directory.file(row.file).c_str());
    support::make_special_file(support::SpecialFile::fifo, directory.file(row.file));
    const auto run = run_quotes({"check"}, directory.path());
    EXPECT_EQ(findings_in(run.out), std::vector<std::string>{row.finding}) << run.out;
    EXPECT_EQ(run.exit_code, 1) << run.out;
}

INSTANTIATE_TEST_SUITE_P(
    Fifo, CheckSpecialFile,
    ::testing::ValuesIn(std::vector<SpecialCase>{
        {"AsSettings", "VELMORA.INI",
         "VELMORA.INI: error: cannot be opened: not a regular file; the door stops at every logon"},
        {"AsDataFile", "VELMORA.0",
         "VELMORA.0: error: not a regular file; the door picks it at 100.0% of logons, and they "
         "fail"},
    }),
    support::case_name);

// ---------------------------------------------------------------------------------------------
// Chances

TEST(CheckChance, NamesTheLikeliestAndTheRarestQuoteOfEachFile) {
    DoorDirectory directory;
    directory.write("VELMORA.INI", "1 1 1 0 0 0 2");
    // Marks at 0, 6 and 16 of 36 bytes: the positions before each mark, the mark included, are
    // 20 (around the end), 6 and 10. Each file takes half of all logons.
    directory.write("VELMORA.0", "#\nOne\n#\nTwo two\n#\nThree three three\n");
    // Two gaps of 4: a tie, which goes to the first quote.
    directory.write("VELMORA.1", "#\nA\n#\nB\n");
    // Names the door never opens with a count of 2.
    directory.write("VELMORA.2", good_quotes);
    directory.write("VELMORA.00", good_quotes);

    const auto run = run_quotes({"check", directory.path()});
    const std::string at = directory.path() + "/";
    EXPECT_EQ(run.out,
              at + "VELMORA.0:2: note: most likely quote: 27.8% of logons\n" +
              at + "VELMORA.0:4: note: least likely quote: 8.33% of logons; the most likely one "
                   "comes 3.3 times as often\n" +
              at + "VELMORA.0: note: 3 quotes in 36 bytes, picked at 50.0% of logons\n" +
              at + "VELMORA.1:2: note: most likely quote: 25.0% of logons\n" +
              at + "VELMORA.1:2: note: least likely quote: 25.0% of logons; the most likely one "
                   "comes 1.0 times as often\n" +
              at + "VELMORA.1: note: 2 quotes in 8 bytes, picked at 50.0% of logons\n" +
              at + "VELMORA.0:4: note: least likely quote of all 2 data files: 8.33% of logons; "
                   "the most likely one, " + at + "VELMORA.0:2, comes 3.3 times as often\n" +
              at + "VELMORA.00: note: never shown; file_count is 2\n" +
              at + "VELMORA.2: note: never shown; file_count is 2\n" +
              "2 data files, 5 quotes: 0 errors, 0 warnings\n");
    EXPECT_EQ(run.exit_code, 0);
}

// "#\nq000\n" and up: quotes of one size, each as likely as the next within its file.
std::string even_quotes(int count, char stem) {
    std::string quotes;
    char quote[16];
    for (int number = 0; number < count; ++number) {
        std::snprintf(quote, sizeof quote, "#\n%c%03d\n", stem, number);
        quotes += quote;
    }
    return quotes;
}

std::string fortunes_of(int count, char stem) {
    std::string fortunes;
    char entry[16];
    for (int number = 0; number < count; ++number) {
        std::snprintf(entry, sizeof entry, "%c%03d\n%%\n", stem, number);
        fortunes += entry;
    }
    return fortunes;
}

// Each data file takes its share of logons whatever its number of quotes: a quote of a file of
// 10 comes 100 times as often as one of a file of 1000, until both are one data file.
TEST(CheckChance, SaysHowUnevenTheRotationIsAndOneFileEvensIt) {
    DoorDirectory directory;
    directory.write("VELMORA.INI", "0 0 0 0 0 0 2");
    directory.write("VELMORA.0", even_quotes(10, 'a'));
    directory.write("VELMORA.1", even_quotes(1000, 'b'));
    const auto uneven = run_quotes({"check"}, directory.path());
    EXPECT_NE(uneven.out.find("VELMORA.1:2: note: least likely quote of all 2 data files: "
                              "0.0500% of logons; the most likely one, VELMORA.0:2, comes "
                              "100.0 times as often\n"),
              std::string::npos)
        << uneven.out;

    directory.write("small", fortunes_of(10, 'a'));
    directory.write("large", fortunes_of(1000, 'b'));
    const auto import = run_quotes({"import", "-o", "VELMORA.0", "small", "large"},
                                   directory.path());
    EXPECT_EQ(import.err, "velmora-quotes: kept 1010 of 1010 entries, dropped 0\n");
    directory.write("VELMORA.INI", "0 0 0 0 0 0 1");
    const auto even = run_quotes({"check"}, directory.path());
    EXPECT_NE(even.out.find("VELMORA.0:2: note: least likely quote: 0.0990% of logons; the most "
                            "likely one comes 1.0 times as often\n"),
              std::string::npos)
        << even.out;
    EXPECT_EQ(even.out.find("of all"), std::string::npos) << even.out;
    EXPECT_EQ(even.exit_code, 0) << even.out;
}

TEST(CheckChance, SumsWhatFailsInTheSummary) {
    DoorDirectory directory;
    directory.write("VELMORA.INI", "1 1 1 0 0 0 3");
    // The draws modulo 3 pick files 0 and 1 10923 times in 32768 and file 2 10922 times. File 2
    // is missing, and in file 0 21 of 22 positions fail: 10922/32768 + 10923/32768 * 21/22.
    directory.write("VELMORA.0", "#\nOnly one mark here.\n");
    directory.write("VELMORA.1", good_quotes);
    const auto run = run_quotes({"check"}, directory.path());
    const std::string summary = run.out.substr(run.out.rfind('\n', run.out.size() - 2) + 1);
    EXPECT_EQ(summary, "3 data files, 3 quotes: 2 errors, 0 warnings; 65.2% of logons fail\n");
    EXPECT_EQ(run.exit_code, 1);
}

// ---------------------------------------------------------------------------------------------
// The directory

TEST(CheckDirectory, NamesEveryFileItSkipsInOrder) {
    DoorDirectory directory;
    directory.write("VELMORA.INI", "1 1 1 0 0 0 1");
    directory.write("VELMORA.0", good_quotes);
    // Far more names than fit one batch, made in an order unlike the report's.
    for (int number = 300; number >= 1; --number)
        directory.write("VELMORA." + std::to_string(number), good_quotes);
    directory.write("VELMORA.007", good_quotes);
    directory.write("VELMORA.INI.zz9999", "");
    directory.write("VELMORA.INI.AA0000", "");

    const auto run = run_quotes({"check"}, directory.path());
    std::vector<std::string> expected;
    for (int number = 1; number <= 300; ++number) {
        if (number == 7) expected.push_back("VELMORA.007: note: never shown; file_count is 1");
        expected.push_back("VELMORA." + std::to_string(number) +
                           ": note: never shown; file_count is 1");
    }
    for (const char* name : {"VELMORA.INI.AA0000", "VELMORA.INI.zz9999"})
        expected.push_back(std::string(name) +
                           ": warning: stray temporary file of an interrupted save; remove it");
    std::vector<std::string> skipped;
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);)
        if (line.find("never shown;") != std::string::npos || line.find("stray") != std::string::npos)
            skipped.push_back(line);
    EXPECT_EQ(skipped, expected);
    EXPECT_EQ(run.out.substr(run.out.rfind('\n', run.out.size() - 2) + 1),
              "1 data file, 2 quotes: 0 errors, 2 warnings\n");
    EXPECT_EQ(run.exit_code, 0);
}

// ---------------------------------------------------------------------------------------------
// The shipped data

TEST(CheckDemo, ShippedDataHasNoFinding) {
    const auto run = run_quotes({"check", VELMORA_DEMO_DIR});
    EXPECT_EQ(findings_in(run.out), std::vector<std::string>{}) << run.out;
    EXPECT_NE(run.out.find(": 0 errors, 0 warnings\n"), std::string::npos) << run.out;
    EXPECT_EQ(run.exit_code, 0);
}

// ---------------------------------------------------------------------------------------------
// The command line

struct UsageCase {
    std::string name;
    std::vector<std::string> arguments;
    std::string err;
};

class CheckUsage : public ::testing::TestWithParam<UsageCase> {};

TEST_P(CheckUsage, SaysWhatIsWrongAndExitsWithOne) {
    const UsageCase& row = GetParam();
    DoorDirectory directory;
    const auto run = run_quotes(row.arguments, directory.path());
    EXPECT_EQ(run.err, "velmora-quotes: " + row.err + "\nTry 'velmora-quotes --help'.\n");
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.exit_code, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Wrong, CheckUsage,
    ::testing::ValuesIn(std::vector<UsageCase>{
        {"NoCommand", {}, "no command given; the commands are check and import"},
        {"UnknownCommand", {"list"}, "unknown command 'list'"},
        {"TwoDirectories", {"check", "a", "b"}, "check takes one directory, and 'b' is a second"},
        {"UnknownOption", {"check", "--verbose"}, "unknown option '--verbose'"},
        // The letter is named, not the command before it.
        {"UnknownLetterAfterCheck", {"check", "-zz"}, "unknown option '-z'"},
        {"UnknownLetterBeforeCheck", {"-q", "check"}, "unknown option '-q'"},
        {"MaxLinesBeyondTheWindow", {"check", "--max-lines=26"},
         "option '--max-lines' needs a number from 1 to 25, not '26'"},
        {"MaxLinesNotANumber", {"import", "--max-lines", "9x", "input"},
         "option '--max-lines' needs a number from 1 to 25, not '9x'"},
        {"MaxLinesZero", {"import", "--max-lines=0", "input"},
         "option '--max-lines' needs a number from 1 to 25, not '0'"},
        {"ImportWithoutFiles", {"import", "--rot13"}, "import needs at least one fortune file"},
    }),
    support::case_name);

TEST(CheckUsage, HelpFitsOneScreen) {
    const auto run = run_quotes({"--help"});
    EXPECT_EQ(run.out.rfind("Usage: velmora-quotes check [--max-lines=N] [DIR]\n", 0), 0u)
        << run.out;
    int lines = 0;
    for (std::size_t at = 0; (at = run.out.find('\n', at)) != std::string::npos; ++at) ++lines;
    EXPECT_LE(lines, 24);
    EXPECT_EQ(run.exit_code, 0);
}

}  // namespace
