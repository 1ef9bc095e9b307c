// SPDX-License-Identifier: MIT
// The door on a BBSDEV.DRP: the caller's line the file states (the standard streams for stdio
// and local, an inherited socket for socket), the encoding it states, its time of logoff ending
// every wait, and a file that breaks a rule refused with the line and the reason in the log.

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

#include "tests/support/cases.hpp"
#include "tests/support/door_directory.hpp"
#include "tests/support/door_launch.hpp"
#include "tests/support/process.hpp"
#include "tests/support/screen.hpp"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using support::DoorDirectory;
using support::PrintTo;

const std::string frozen_clock = "2026-12-22 13:30:00";

// A BBSDEV.DRP's 19 lines with the fields a test changes.
struct Fields {
    std::string comm_type = "stdio";
    std::string parameters = "";
    std::string alias = "Jos\xC3\xA9";
    std::string logoff = "";
    std::string encoding = "IBM437";
};

std::string bbsdev_drp(const Fields& fields) {
    const std::string lines[] = {"1.0", fields.comm_type, fields.parameters, fields.alias,
                                 "u-1234", "80", "25", "Y", "N", "", fields.logoff,
                                 fields.encoding, "en-US", "ENiGMA 0.9", "Test Board", "Sysop",
                                 "255", "1", "N"};
    std::string file;
    for (const std::string& line : lines) file += line + "\r\n";
    return file;
}

void set_up(const DoorDirectory& directory, const std::string& ini = "1 0 1 0 0 0 1") {
    directory.write("VELMORA.INI", ini);
    directory.write("VELMORA.0", "#A quote\n#A quote\n");
}

// Everything waiting on a socket within wait, until its far end closes.
std::string drain(int socket, std::chrono::milliseconds wait) {
    std::string received;
    const auto end = Clock::now() + wait;
    char block[4096];
    while (Clock::now() < end) {
        pollfd from{socket, POLLIN, 0};
        if (::poll(&from, 1, 50) <= 0) continue;
        const ssize_t count = ::recv(socket, block, sizeof block, MSG_DONTWAIT);
        if (count <= 0) break;
        received.append(block, static_cast<std::size_t>(count));
    }
    return received;
}

// The three line types. For a socket the door's end is inherited as `descriptor` ("0": it is
// standard input too, as the format allows); standard output is the test's pipe either way.
struct LineCase {
    std::string label;
    std::string comm_type;
    bool socket;
    bool on_standard_input;
};

class BbsdevLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(BbsdevLine, GreetsTheCallerWhereTheFileSays) {
    const LineCase& row = GetParam();
    DoorDirectory directory;
    set_up(directory);
    int ends[2] = {-1, -1};
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
    const int door_end = ends[1];
    Fields fields;
    fields.comm_type = row.comm_type;
    if (row.socket) fields.parameters = row.on_standard_input ? "0" : std::to_string(door_end);
    directory.write("BBSDEV.DRP", bbsdev_drp(fields));
    support::Launch launch = support::door_launch_as_board(
        directory.path(), {"--idle=1", "BBSDEV.DRP"}, [&row, door_end] {
            if (row.on_standard_input) ::dup2(door_end, STDIN_FILENO);
            ::fcntl(door_end, F_SETFD, 0);
        });
    launch.frozen_clock = frozen_clock;
    const support::Result result = support::run_piped(launch);
    ::close(door_end);
    const std::string on_socket = drain(ends[0], 2s);
    ::close(ends[0]);
    EXPECT_EQ(result.finish.exit_code, 0) << result.output;
    EXPECT_EQ(result.finish.signal, 0);
    const std::string& greeted = row.socket ? on_socket : result.output;
    EXPECT_NE(greeted.find("Jos\x82"), std::string::npos) << greeted;
    EXPECT_NE(greeted.find("A quote"), std::string::npos) << greeted;
    EXPECT_EQ(row.socket ? result.output : on_socket, "") << "the door wrote beside its line";
}

INSTANTIATE_TEST_SUITE_P(
    Types, BbsdevLine,
    ::testing::ValuesIn(std::vector<LineCase>{
        {"Stdio", "stdio", false, false},
        {"Local", "local", false, false},
        {"SocketInherited", "socket", true, false},
        {"SocketZeroIsStandardInput", "socket", true, true},
    }),
    support::case_name);

// A file that breaks a rule is the caller file's failure: its message, exit code 1, and the line
// with the reason in the log.
struct RefusedCase {
    std::string label;
    Fields fields;
    std::string logged;  // a piece of the log line
    bool from_environment;
    // Line 3 names a TCP socket the door inherits, never connected: no caller is on it.
    bool unconnected_socket = false;
};

class BbsdevRefusedByTheDoor : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(BbsdevRefusedByTheDoor, FailsWithTheLineAndTheReasonInTheLog) {
    const RefusedCase& row = GetParam();
    DoorDirectory directory;
    set_up(directory);
    Fields fields = row.fields;
    const int unconnected = row.unconnected_socket ? ::socket(AF_INET, SOCK_STREAM, 0) : -1;
    if (row.unconnected_socket) {
        ASSERT_GE(unconnected, 0);
        fields.parameters = std::to_string(unconnected);
    }
    directory.write("BBSDEV.DRP", bbsdev_drp(fields));
    std::vector<std::string> arguments = {"--log=" + directory.file("door.log")};
    if (!row.from_environment) arguments.push_back("BBSDEV.DRP");
    support::Launch launch = support::frozen_door_launch(directory.path(), frozen_clock, arguments);
    if (row.from_environment)
        launch.environment.push_back("BBSDEV_DRP=" + directory.file("BBSDEV.DRP"));
    const support::Result result = support::run_piped(launch, {}, 10s);
    if (unconnected >= 0) ::close(unconnected);
    EXPECT_EQ(result.finish.exit_code, 1);
    EXPECT_EQ(result.finish.signal, 0);
    EXPECT_NE(result.output.find("Error - Can't read "), std::string::npos) << result.output;
    EXPECT_EQ(result.output.find("A quote"), std::string::npos) << result.output;
    const std::string log = directory.read("door.log");
    EXPECT_NE(log.find(row.logged), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(
    Files, BbsdevRefusedByTheDoor,
    ::testing::ValuesIn(std::vector<RefusedCase>{
        {"Hardware", {.comm_type = "serial"}, "line 2: line type 'serial' is hardware", false},
        {"LogoffPassed", {.logoff = "2026-12-22T13:29:59Z"}, "line 11:", false},
        {"NoOpenSocket", {.comm_type = "socket", .parameters = "987"},
         "line 3: descriptor 987 is no connected socket", false},
        {"UnconnectedSocket", {.comm_type = "socket"}, "is no connected socket", false, true},
        {"CharsetFromTheEnvironment", {.encoding = "KOI8-R"}, "line 12: encoding 'KOI8-R'", true},
    }),
    support::case_name);

// A caller file on the command line is read as it always was, whatever BBSDEV_DRP names.
TEST(BbsdevEnvironment, GivesWayToACallerFileOnTheCommandLine) {
    DoorDirectory directory;
    set_up(directory);
    directory.write("CALLER.TXT", "1\nAda\n");
    directory.write("BBSDEV.DRP", bbsdev_drp({.encoding = "KOI8-R"}));
    const support::Result plain = support::run_frozen_door(directory.path(), frozen_clock);
    support::Launch launch = support::frozen_door_launch(directory.path(), frozen_clock);
    launch.environment.push_back("BBSDEV_DRP=" + directory.file("BBSDEV.DRP"));
    const support::Result named = support::run_piped(launch, {}, 10s);
    EXPECT_EQ(named.finish.exit_code, 0) << named.output;
    EXPECT_NE(named.output.find("Ada"), std::string::npos) << named.output;
    EXPECT_EQ(named.output, plain.output);
}

// The encoding chooses the bytes: IBM437 sends what the door sends on any other drop file,
// UTF-8 what --utf8 gives, and a terminal shows both alike, boxes and the alias included.
TEST(BbsdevEncoding, Ibm437AndUtf8ShowTheSameScreenWithoutAnOption) {
    DoorDirectory directory;
    set_up(directory, "1 0 1 0 0 0 1");
    std::string sent[2];
    for (int run = 0; run < 2; ++run) {
        Fields fields;
        fields.encoding = run == 0 ? "IBM437" : "UTF-8";
        directory.write("BBSDEV.DRP", bbsdev_drp(fields));
        const support::Result result =
            support::run_frozen_door(directory.path(), frozen_clock, {"BBSDEV.DRP"});
        ASSERT_EQ(result.finish.exit_code, 0) << result.output;
        sent[run] = result.output;
    }
    // The same logon on a CHAIN.TXT-like caller file with the name in CP437, as boards write it.
    directory.write("CALLER.TXT", "1\nJos\x82\n");
    const support::Result chain = support::run_frozen_door(directory.path(), frozen_clock);
    const support::Result chain_utf8 =
        support::run_frozen_door(directory.path(), frozen_clock, {"--utf8", "CALLER.TXT"});
    EXPECT_EQ(sent[0], chain.output);
    EXPECT_EQ(sent[1], chain_utf8.output);

    support::Screen from_cp437, from_utf8;
    from_cp437.feed(sent[0]);
    from_utf8.feed_utf8(sent[1]);
    EXPECT_EQ(from_utf8.differences(from_cp437), "") << from_utf8.dump();
    const std::string shown = from_utf8.dump();
    for (const char* glyphs : {"\xE2\x94\x8C", "\xE2\x94\x80", "Jos\xC3\xA9"})
        EXPECT_NE(shown.find(glyphs), std::string::npos) << glyphs << " not in\n" << shown;
}

// The time of logoff three seconds away ends the key prompt then, with an idle limit of 300 s.
TEST(BbsdevLogoff, EndsTheWaitAtTheTimeOfLogoff) {
    DoorDirectory directory;
    set_up(directory, "0 1 0 0 0 0 1");
    // Whole seconds: the wait ends between 3 and 4 s from now.
    const std::time_t logoff = std::time(nullptr) + 4;
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", std::gmtime(&logoff));
    Fields fields;
    fields.logoff = stamp;
    directory.write("BBSDEV.DRP", bbsdev_drp(fields));
    const auto started = Clock::now();
    support::PtySession session(
        support::door_launch_as_board(directory.path(), {"--idle=300", "BBSDEV.DRP"}));
    ASSERT_TRUE(session.read_until_text("A quote")) << session.output();
    const std::optional<support::Finish> finish = session.wait(20s);
    const auto waited = Clock::now() - started;
    ASSERT_TRUE(finish.has_value()) << "the door waited past its time of logoff";
    EXPECT_EQ(finish->exit_code, 0);
    EXPECT_EQ(finish->signal, 0);
    EXPECT_GE(waited, 2s);
    EXPECT_LE(waited, 12s);
}

}  // namespace
