// SPDX-License-Identifier: MIT
// The door's command line: what the parser makes of it, and what the built door does with it —
// a wrong line refused on the caller's stream with exit code 1, help and version as plain text,
// "--", and the words after the caller file left alone. Nothing may reach standard error, which
// boards wire to the caller.

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "common/failure_log.hpp"
#include "common/version.hpp"
#include "door/key_wait.hpp"
#include "door/arguments.hpp"
#include "platform/clock.hpp"
#include "platform/console.hpp"
#include "tests/support/bytes.hpp"
#include "tests/support/cases.hpp"
#include "tests/support/door_directory.hpp"
#include "tests/support/door_launch.hpp"
#include "tests/support/process.hpp"

namespace {

using support::DoorDirectory;
using support::PrintTo;

// ---------------------------------------------------------------------------------------------
// The parser itself

class DoorArgumentParsing : public ::testing::Test {
protected:
    // --log keeps the path it was given, which lives in this fixture.
    void TearDown() override { failure_log::also_log_to(nullptr); }

    door::Arguments parse(std::vector<std::string> words) {
        words.insert(words.begin(), "velmora");
        arguments_ = std::move(words);
        std::vector<char*> argv;
        for (std::string& word : arguments_) argv.push_back(word.data());
        argv.push_back(nullptr);
        return door::parse_arguments(static_cast<int>(arguments_.size()), argv.data());
    }

private:
    std::vector<std::string> arguments_;
};

struct ParseCase {
    std::string label;
    std::vector<std::string> words;
    bool utf8;
    std::int32_t idle_seconds;
    std::string caller_file;
};

class DoorArgumentTable : public DoorArgumentParsing,
                        public ::testing::WithParamInterface<ParseCase> {};

TEST_P(DoorArgumentTable, ReadsWhatTheLineSays) {
    const ParseCase& row = GetParam();
    const door::Arguments arguments = parse(row.words);
    EXPECT_EQ(arguments.utf8, row.utf8);
    EXPECT_EQ(arguments.idle_seconds, row.idle_seconds);
    ASSERT_NE(arguments.caller_file, nullptr);
    EXPECT_EQ(std::string(arguments.caller_file), row.caller_file);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, DoorArgumentTable,
    ::testing::ValuesIn(std::vector<ParseCase>{
        {"CallerFileAlone", {"DOOR32.SYS"}, false, 300, "DOOR32.SYS"},
        {"Utf8", {"--utf8", "DOOR32.SYS"}, true, 300, "DOOR32.SYS"},
        {"IdleWithEquals", {"--idle=45", "DOOR32.SYS"}, false, 45, "DOOR32.SYS"},
        {"IdleAsNextWord", {"--idle", "45", "DOOR32.SYS"}, false, 45, "DOOR32.SYS"},
        {"IdleZero", {"--idle=0", "DOOR32.SYS"}, false, 0, "DOOR32.SYS"},
        {"LastIdleCounts", {"--idle=5", "--utf8", "--idle=9", "X"}, true, 9, "X"},
        {"DoubleDashEndsOptions", {"--", "--utf8"}, false, 300, "--utf8"},
        {"WordsAfterCallerFileIgnored", {"DOOR.SYS", "--utf8", "--idle=5"}, false, 300, "DOOR.SYS"},
        {"LogBeforeCallerFile", {"--log=door.log", "--utf8", "DOOR32.SYS"}, true, 300,
         "DOOR32.SYS"},
        {"LogAsNextWord", {"--log", "door.log", "DOOR32.SYS"}, false, 300, "DOOR32.SYS"},
    }),
    support::case_name);

// The default must hold without any option, and must not be tested by waiting 300 s.
TEST_F(DoorArgumentParsing, WithoutIdleTheWaitEndsFiveMinutesAhead) {
    const door::Arguments arguments = parse({"CALLER.TXT"});
    const std::int64_t before = monotonic_clock::now_ms();
    const std::int64_t deadline = door::idle_deadline(arguments.idle_seconds);
    const std::int64_t after = monotonic_clock::now_ms();
    EXPECT_GE(deadline, before + 300'000);
    EXPECT_LE(deadline, after + 300'000);
}

TEST_F(DoorArgumentParsing, IdleGivesItsOwnDeadlineAndZeroNone) {
    const door::Arguments two_seconds = parse({"--idle=2", "CALLER.TXT"});
    const std::int64_t before = monotonic_clock::now_ms();
    const std::int64_t deadline = door::idle_deadline(two_seconds.idle_seconds);
    EXPECT_GE(deadline, before + 2'000);
    EXPECT_LE(deadline, monotonic_clock::now_ms() + 2'000);

    const door::Arguments no_limit = parse({"--idle=0", "CALLER.TXT"});
    EXPECT_EQ(door::idle_deadline(no_limit.idle_seconds), INT64_MAX);
}

// ---------------------------------------------------------------------------------------------
// The built door

struct DoorRun {
    support::Result result;
    std::string errors;  // what reached standard error
};

DoorRun run_door(const DoorDirectory& directory, const std::vector<std::string>& arguments) {
    const DoorDirectory elsewhere;  // standard error's file must not show in the door directory
    support::Launch launch =
        support::frozen_door_launch(directory.path(), "2026-12-22 13:30:00", arguments);
    launch.errors_file = elsewhere.file("stderr");
    DoorRun run{support::run_piped(launch, {}, std::chrono::seconds(10)), {}};
    run.errors = elsewhere.read("stderr");
    return run;
}

// A door directory in which the plain display runs: every position of VELMORA.0 gives "A".
void set_up(const DoorDirectory& directory) {
    directory.write("VELMORA.INI", "0 0 1 0 0 0 1");
    directory.write("VELMORA.0", "#A\n#A\n");
}

struct UsageCase {
    std::string label;
    std::vector<std::string> arguments;
    std::string problem;  // what the first line names after "velmora: "
};

class DoorUsageError : public ::testing::TestWithParam<UsageCase> {};

TEST_P(DoorUsageError, NamesTheProblemThenPointsToHelpWithExitCodeOne) {
    const UsageCase& row = GetParam();
    DoorDirectory directory;
    set_up(directory);
    directory.write("CALLER.TXT", "1\nbob\n");
    const DoorRun run = run_door(directory, row.arguments);
    EXPECT_EQ(run.result.finish.signal, 0);
    EXPECT_EQ(run.result.finish.exit_code, 1);
    // On the caller's stream, as every failure of the door, so CR LF.
    EXPECT_EQ(run.result.output,
              "velmora: " + row.problem + "\r\nTry 'velmora --help'.\r\n");
    EXPECT_EQ(run.errors, "");
}

INSTANTIATE_TEST_SUITE_P(
    Lines, DoorUsageError,
    ::testing::ValuesIn(std::vector<UsageCase>{
        {"UnknownLongOption", {"--bogus", "CALLER.TXT"}, "unknown option '--bogus'"},
        {"UnknownLongOptionWithValue", {"--bogus=3", "CALLER.TXT"}, "unknown option '--bogus'"},
        {"UnknownShortOption", {"-x", "CALLER.TXT"}, "unknown option '-x'"},
        {"UnknownLetterInCluster", {"-qx", "CALLER.TXT"}, "unknown option '-q'"},
        {"Utf8WithValue", {"--utf8=yes", "CALLER.TXT"}, "option '--utf8' takes no value"},
        {"HelpWithValue", {"--help=x", "CALLER.TXT"}, "option '--help' takes no value"},
        {"VersionWithValue", {"--version=1", "CALLER.TXT"}, "option '--version' takes no value"},
        {"IdleWord", {"--idle=soon", "CALLER.TXT"},
         "option '--idle' needs a whole number of seconds, not 'soon'"},
        {"IdleEmpty", {"--idle=", "CALLER.TXT"},
         "option '--idle' needs a whole number of seconds, not ''"},
        {"IdleNegative", {"--idle=-1", "CALLER.TXT"},
         "option '--idle' needs a whole number of seconds, not '-1'"},
        {"IdleWithUnit", {"--idle=5s", "CALLER.TXT"},
         "option '--idle' needs a whole number of seconds, not '5s'"},
        {"IdleBeyondRange", {"--idle=99999999999", "CALLER.TXT"},
         "option '--idle' needs a whole number of seconds, not '99999999999'"},
        {"IdleTakesTheCallerFileAsItsValue", {"--idle", "CALLER.TXT"},
         "option '--idle' needs a whole number of seconds, not 'CALLER.TXT'"},
        {"IdleWithoutValue", {"--idle"}, "option '--idle' needs a value"},
        {"LogWithoutValue", {"--log"}, "option '--log' needs a value"},
        {"LogEmpty", {"--log=", "CALLER.TXT"}, "option '--log' needs a value"},
        {"LogEmptyAsNextWord", {"--log", "", "CALLER.TXT"}, "option '--log' needs a value"},
        {"TelnetNeitherBoardNorRaw", {"--telnet=yes", "CALLER.TXT"},
         "option '--telnet' is board or raw, not 'yes'"},
        {"PortZero", {"--port=0", "CALLER.TXT"},
         "option '--port' needs a port from 1 to 65535, not '0'"},
        {"PortTooHigh", {"--port=65536", "CALLER.TXT"},
         "option '--port' needs a port from 1 to 65535, not '65536'"},
        {"PortWord", {"--port=srvPort", "CALLER.TXT"},
         "option '--port' needs a port from 1 to 65535, not 'srvPort'"},
        {"PortEmpty", {"--port=", "CALLER.TXT"},
         "option '--port' needs a port from 1 to 65535, not ''"},
        {"UnknownLetterBeforeHelp", {"-xh", "CALLER.TXT"}, "unknown option '-x'"},
        {"NoArguments", {}, "no caller file given"},
        {"OnlyOptions", {"--utf8", "--idle=5"}, "no caller file given"},
        {"OnlyDoubleDash", {"--"}, "no caller file given"},
    }),
    support::case_name);

// Lines that run the door as "velmora REFERENCE.TXT" does, the caller file under another name.
struct RunCase {
    std::string label;
    std::string caller_file_name;
    std::vector<std::string> arguments;
};

class DoorCommandLine : public ::testing::TestWithParam<RunCase> {};

TEST_P(DoorCommandLine, RunsTheDoorAsTheCallerFileAloneDoes) {
    const RunCase& row = GetParam();
    DoorDirectory directory;
    set_up(directory);
    directory.write("REFERENCE.TXT", "1\nbob\n");
    directory.write(row.caller_file_name, "1\nbob\n");
    const DoorRun reference = run_door(directory, {"REFERENCE.TXT"});
    ASSERT_EQ(reference.result.finish.exit_code, 0) << reference.result.output;
    ASSERT_NE(reference.result.output.find("Bob's quote for this logon"), std::string::npos)
        << reference.result.output;

    const DoorRun run = run_door(directory, row.arguments);
    EXPECT_EQ(run.result.finish.signal, 0);
    EXPECT_EQ(run.result.finish.exit_code, 0);
    EXPECT_TRUE(support::same_bytes(reference.result.output, run.result.output));
    EXPECT_EQ(run.errors, "");
}

INSTANTIATE_TEST_SUITE_P(
    Lines, DoorCommandLine,
    ::testing::ValuesIn(std::vector<RunCase>{
        {"DoubleDashBeforeDashName", "-odd-name", {"--", "-odd-name"}},
        {"DoubleDashBeforePlainName", "CALLER.TXT", {"--", "CALLER.TXT"}},
        {"UnknownOptionAfterCallerFile", "CALLER.TXT", {"CALLER.TXT", "--bogus"}},
        {"HelpAfterCallerFile", "CALLER.TXT", {"CALLER.TXT", "--help", "extra"}},
        {"IdleZeroOnAPipe", "CALLER.TXT", {"--idle=0", "CALLER.TXT"}},
        {"IdleAsNextWord", "CALLER.TXT", {"--idle", "7", "CALLER.TXT"}},
    }),
    support::case_name);

// Help and version need nothing in the door directory: a sysop tries them anywhere.
struct HelpCase {
    std::string label;
    std::vector<std::string> arguments;
};

class DoorHelp : public ::testing::TestWithParam<HelpCase> {};

TEST_P(DoorHelp, NamesEveryOptionAndDropFileOnOneScreenInPlainText) {
    const DoorDirectory empty;
    const DoorRun run = run_door(empty, GetParam().arguments);
    EXPECT_EQ(run.result.finish.signal, 0);
    EXPECT_EQ(run.result.finish.exit_code, 0);
    EXPECT_EQ(run.errors, "");
    const std::string& help = run.result.output;
    // Plain text for the sysop's terminal or a pager, not the caller's stream: LF line ends.
    EXPECT_EQ(help.find('\r'), std::string::npos) << help;
    EXPECT_TRUE(help.starts_with("Usage: velmora [OPTION]... CALLER-FILE\n")) << help;
    for (const char* part : {"--utf8", "--idle=SECONDS", "300", "--log=FILE", "--telnet=raw",
                             "-h, --help", "--version", "DOOR32.SYS", "DOOR.SYS", "DORINFO", "CHAIN.TXT",
                             "VELMORA.INI", "VELMORA.0", "CP437", "system log",
                             "journalctl -t velmora"})
        EXPECT_NE(help.find(part), std::string::npos) << "no " << part << " in\n" << help;
    int lines = 0;
    std::string last_line;
    for (std::size_t start = 0, end; (end = help.find('\n', start)) != help.npos;
         start = end + 1, ++lines) {
        EXPECT_LE(end - start, 80u) << "line " << lines + 1 << " is wider than the screen";
        last_line = help.substr(start, end - start);
    }
    // With the shell's prompt after it, on one 80 x 24 screen.
    EXPECT_LE(lines, 23);
    EXPECT_TRUE(help.ends_with("\n"));
    EXPECT_TRUE(last_line.starts_with("Exit status:")) << last_line;
}

INSTANTIATE_TEST_SUITE_P(
    Lines, DoorHelp,
    ::testing::ValuesIn(std::vector<HelpCase>{
        {"LongOption", {"--help", "--bogus"}},
        {"ShortOption", {"-h"}},
        {"BeforeTheCallerFile", {"-h", "CALLER.TXT"}},
        {"AfterOtherOptions", {"--utf8", "--idle=5", "-h", "CALLER.TXT"}},
    }),
    support::case_name);

TEST(DoorVersion, IsOneLineWithTheBuildsVersion) {
    const DoorDirectory empty;
    const DoorRun run = run_door(empty, {"--version", "CALLER.TXT"});
    EXPECT_EQ(run.result.finish.signal, 0);
    EXPECT_EQ(run.result.finish.exit_code, 0);
    EXPECT_EQ(run.errors, "");
    EXPECT_EQ(run.result.output, "velmora (Velmora) " + std::string(velmora_version) + "\n");
}

}  // namespace
