// SPDX-License-Identifier: MIT
// The door's --log=FILE, for hosts without a syslog daemon: each failure appended to the file as
// one dated line with its reason, and a file that cannot be written changing nothing else.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/bytes.hpp"
#include "tests/support/cases.hpp"
#include "tests/support/door_directory.hpp"
#include "tests/support/door_launch.hpp"
#include "tests/support/process.hpp"
#include "tests/support/special_file.hpp"

namespace {

using support::DoorDirectory;
using support::PrintTo;

// The door runs with TZ=UTC under this frozen clock.
constexpr const char* frozen_clock = "2026-12-22 13:30:00";
constexpr const char* stamp = "2026-12-22T13:30:00+0000";

support::Result run_door(const DoorDirectory& directory, std::vector<std::string> arguments) {
    return support::run_frozen_door(directory.path(), frozen_clock, std::move(arguments));
}

// A door directory in which the door shows a quote.
void door_ready(const DoorDirectory& directory) {
    directory.write("VELMORA.INI", "0 0 0 0 0 0 1");
    directory.write("VELMORA.0", "#A\n#A\n");
    directory.write("CALLER.TXT", "1\nbob\n");
}

struct LoggedCase {
    std::string label;
    std::function<void(const DoorDirectory&)> prepare;
    std::vector<std::string> arguments;  // after --log=FILE
    std::string shown;                   // what the caller sees, CR LF included
    std::string logged;                  // the line's text after "IDENT[PID]: "
    std::string caller_file;             // named in the line when not empty
};

class LogFile : public ::testing::TestWithParam<LoggedCase> {};

TEST_P(LogFile, AppendsOneDatedLineWithTheReason) {
    const LoggedCase& row = GetParam();
    DoorDirectory directory;
    row.prepare(directory);
    const DoorDirectory elsewhere;
    const std::string log = elsewhere.file("door.log");
    elsewhere.write("door.log", "an earlier line\n");

    std::vector<std::string> arguments{"--log=" + log};
    arguments.insert(arguments.end(), row.arguments.begin(), row.arguments.end());
    const support::Result result = run_door(directory, arguments);
    EXPECT_EQ(result.finish.signal, 0);
    EXPECT_EQ(result.finish.exit_code, 1);
    EXPECT_EQ(result.output, row.shown);

    const std::string place = std::filesystem::canonical(directory.path()).string();
    const std::string text =
        row.logged + " (door directory " + place +
        (row.caller_file.empty() ? "" : ", caller file " + row.caller_file) + ")";
    const std::string contents = elsewhere.read("door.log");
    const std::string earlier = "an earlier line\n";
    ASSERT_TRUE(contents.starts_with(earlier)) << contents;
    const std::string added = contents.substr(earlier.size());
    std::smatch parts;
    ASSERT_TRUE(std::regex_match(added, parts, std::regex(R"(([^ ]+) velmora\[(\d+)\]: ([^\n]*)\n)")))
        << "not one dated line: " << added;
    EXPECT_EQ(parts[1], stamp);
    EXPECT_GT(std::stol(parts[2]), 0);
    EXPECT_EQ(parts[3], text);
}

INSTANTIATE_TEST_SUITE_P(
    Failures, LogFile,
    ::testing::ValuesIn(std::vector<LoggedCase>{
        {"CallerFileMissing", door_ready, {"NOBODY.TXT"}, "\r\n\aError - Can't read NOBODY.TXT\r\n",
         "Error - Can't read NOBODY.TXT: No such file or directory", "NOBODY.TXT"},
        {"SettingsMissing",
         [](const DoorDirectory& directory) { directory.write("CALLER.TXT", "1\nbob\n"); },
         {"CALLER.TXT"}, "\r\n\aRun SETUP again. Initalization failed.\r\n",
         "Run SETUP again. Initalization failed: No such file or directory", "CALLER.TXT"},
        {"DataFileMissing",
         [](const DoorDirectory& directory) {
             door_ready(directory);
             std::filesystem::remove(directory.file("VELMORA.0"));
         },
         {"CALLER.TXT"}, "\r\n\aVelmora v4.0: Couldn't access VELMORA.0.\r\n",
         "Velmora v4.0: Couldn't access VELMORA.0: No such file or directory", "CALLER.TXT"},
        // A name's control characters, C0 (ESC) and C1 (CSI in UTF-8), reach the log as '?'.
        {"CallerFileNamedWithControls", door_ready, {"NO\x1B\xC2\x9B" "BODY.TXT"},
         "\r\n\aError - Can't read NO\x1B\xC2\x9B" "BODY.TXT\r\n",
         "Error - Can't read NO??BODY.TXT: No such file or directory", "NO??BODY.TXT"},
        // The option before it already counts.
        {"UnknownOptionAfterLog", door_ready, {"--bogus", "CALLER.TXT"},
         "velmora: unknown option '--bogus'\r\nTry 'velmora --help'.\r\n",
         "velmora: unknown option '--bogus'", ""},
    }),
    support::case_name);

TEST(LogFileGoodRun, WritesNothing) {
    DoorDirectory directory;
    door_ready(directory);
    const DoorDirectory elsewhere;
    const support::Result result =
        run_door(directory, {"--log=" + elsewhere.file("door.log"), "CALLER.TXT"});
    EXPECT_EQ(result.finish.exit_code, 0);
    EXPECT_NE(result.output.find("Bob's quote for this logon"), std::string::npos);
    EXPECT_FALSE(elsewhere.exists("door.log"));
}

// Log files the door cannot write: the run must go exactly as without --log, and never wait.
struct UnwritableCase {
    std::string label;
    std::function<std::string(const DoorDirectory&)> make;  // gives the path for --log
};

class UnwritableLogFile : public ::testing::TestWithParam<UnwritableCase> {};

TEST_P(UnwritableLogFile, ChangesNothingElse) {
    DoorDirectory directory;
    door_ready(directory);
    const DoorDirectory elsewhere;
    const std::string log = GetParam().make(elsewhere);
    const support::Result without = run_door(directory, {"NOBODY.TXT"});
    // Well inside the door's own run: a log that blocked would be killed and show as a signal.
    const support::Result with = support::run_piped(
        support::frozen_door_launch(directory.path(), frozen_clock,
                                    {"--log=" + log, "NOBODY.TXT"}),
        {}, std::chrono::seconds(5));
    ASSERT_EQ(without.finish.exit_code, 1);
    EXPECT_EQ(with.finish.signal, without.finish.signal);
    EXPECT_EQ(with.finish.exit_code, without.finish.exit_code);
    EXPECT_TRUE(support::same_bytes(without.output, with.output));
    EXPECT_EQ(directory.listing(), "CALLER.TXT VELMORA.0 VELMORA.INI");
}

INSTANTIATE_TEST_SUITE_P(
    Paths, UnwritableLogFile,
    ::testing::ValuesIn(std::vector<UnwritableCase>{
        {"Directory",
         [](const DoorDirectory& place) {
             std::filesystem::create_directory(place.file("door.log"));
             return place.file("door.log");
         }},
        {"ProcVersion", [](const DoorDirectory&) { return std::string("/proc/version"); }},
        {"FifoWithoutReader",
         [](const DoorDirectory& place) {
             support::make_special_file(support::SpecialFile::fifo, place.file("door.log"));
             return place.file("door.log");
         }},
        {"InMissingFolder",
         [](const DoorDirectory& place) { return place.file("no such folder/door.log"); }},
    }),
    support::case_name);

}  // namespace
