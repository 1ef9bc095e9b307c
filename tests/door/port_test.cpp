// SPDX-License-Identifier: MIT
// The door connecting back to its board (--port), as ENiGMA½'s `io: socket` runs a door: the
// board listens on a port the system picks, starts the door on a pseudo-terminal that nobody
// reads with the port on its command line, and takes the first connection as the caller's line.
// Every byte goes through that connection and none to the pseudo-terminal; the connection's end
// is the caller's hang-up, and the door's end is an end of file there, never a reset.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <string_view>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

#include "tests/support/cases.hpp"
#include "tests/support/door_directory.hpp"
#include "tests/support/door_launch.hpp"
#include "tests/support/process.hpp"
#include "tests/support/screen.hpp"
#include "tests/support/text.hpp"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using support::DoorDirectory;
using support::PrintTo;

using support::frame_end;

// DOOR32.SYS as ENiGMA½ writes it in this mode: comm type 2 and handle -1.
const std::string enigma_door32 =
    "2\r\n-1\r\n38400\r\nVelmora Test BBS\r\n42\r\nJANE SMITH\r\nzerocool\r\n110\r\n90\r\n"
    "1\r\n3\r\n";

std::string bbsdev_on_socket(int descriptor, bool ansi = true) {
    return "1.0\r\nsocket\r\n" + std::to_string(descriptor) + "\r\nzerocool\r\nk\r\n80\r\n25\r\n" +
           (ansi ? "Y" : "N") +
           "\r\nN\r\n\r\n\r\nIBM437\r\nen-US\r\nB 1\r\nBoard\r\nSysop\r\n10\r\n1\r\nN\r\n";
}

// Plain style with the key prompt, and ENiGMA½'s DOOR32.SYS.
void set_up(const DoorDirectory& directory) {
    directory.write("VELMORA.INI", "0 1 0 0 0 0 1");
    directory.write("VELMORA.0", "#A quote\n#A quote\n");
    directory.write("door32.sys", enigma_door32);
}

// A listening socket on a loopback address, on a port the system picks.
struct Listener {
    int socket = -1;
    int port = 0;
};

Listener listen_on(bool ipv6) {
    Listener listener;
    listener.socket = ::socket(ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in ipv4_address{};
    ipv4_address.sin_family = AF_INET;
    ipv4_address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sockaddr_in6 ipv6_address{};
    ipv6_address.sin6_family = AF_INET6;
    ipv6_address.sin6_addr = in6addr_loopback;
    sockaddr* address = ipv6 ? reinterpret_cast<sockaddr*>(&ipv6_address)
                             : reinterpret_cast<sockaddr*>(&ipv4_address);
    socklen_t size = ipv6 ? sizeof ipv6_address : sizeof ipv4_address;
    if (listener.socket < 0 || ::bind(listener.socket, address, size) != 0 ||
        ::listen(listener.socket, 1) != 0 || ::getsockname(listener.socket, address, &size) != 0) {
        if (listener.socket >= 0) ::close(listener.socket);
        listener.socket = -1;
        return listener;
    }
    listener.port = ntohs(ipv6 ? ipv6_address.sin6_port : ipv4_address.sin_port);
    return listener;
}

// The board's end of the first connection, or -1 when none came within 10 s.
int accept_first(int listener) {
    pollfd waiting{listener, POLLIN, 0};
    if (::poll(&waiting, 1, 10000) != 1) return -1;
    return ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
}

// Reads from the connection until wanted has come, for at most 10 s; false on timeout or at
// the connection's end.
bool read_until(int connection, std::string& received, std::string_view wanted) {
    const auto end = Clock::now() + 10s;
    char block[4096];
    while (received.find(wanted) == received.npos && Clock::now() < end) {
        pollfd from{connection, POLLIN, 0};
        if (::poll(&from, 1, 100) <= 0) continue;
        const ssize_t count = ::recv(connection, block, sizeof block, 0);
        if (count <= 0) return false;
        received.append(block, static_cast<std::size_t>(count));
    }
    return received.find(wanted) != received.npos;
}

// How the board's end of the connection ends: 0 at an end of file, the error (ECONNRESET for a
// reset), or -1 when neither came within 10 s. What comes before it is dropped.
int end_of(int connection) {
    const auto end = Clock::now() + 10s;
    char block[4096];
    while (Clock::now() < end) {
        pollfd from{connection, POLLIN, 0};
        if (::poll(&from, 1, 100) <= 0) continue;
        const ssize_t count = ::recv(connection, block, sizeof block, 0);
        if (count == 0) return 0;
        if (count < 0) return errno;
    }
    return -1;
}

struct PortCase {
    std::string label;
    bool ipv6;
    bool bbsdev;     // a BBSDEV.DRP that names another socket, which --port overrides
    bool sends_key;  // otherwise the idle limit ends the prompt
    // The text screen, by --text or by the BBSDEV.DRP's ANSI N: its key prompt, and no escape.
    enum { ansi, text_option, file_without_ansi } screen = ansi;
};

class DoorOnItsPort : public ::testing::TestWithParam<PortCase> {};

TEST_P(DoorOnItsPort, GreetsThroughTheConnectionAndNothingReachesTheTerminal) {
    const PortCase& row = GetParam();
    DoorDirectory directory;
    set_up(directory);
    const Listener listener = listen_on(row.ipv6);
    if (listener.socket < 0) GTEST_SKIP() << "no loopback address of this family here";
    int other[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, other), 0);
    const std::string caller_file = row.bbsdev ? "BBSDEV.DRP" : "door32.sys";
    directory.write(caller_file, row.bbsdev ? bbsdev_on_socket(other[1], row.screen == row.ansi)
                                            : enigma_door32);
    std::vector<std::string> arguments = {"--port=" + std::to_string(listener.port),
                                          row.sends_key ? "--idle=300" : "--idle=1", caller_file};
    if (row.screen == row.text_option) arguments.insert(arguments.begin(), "--text");

    support::PtySession terminal(support::door_launch_as_board(
        directory.path(), arguments,
        [door_end = other[1]] { ::fcntl(door_end, F_SETFD, 0); }));
    const int connection = accept_first(listener.socket);
    ::close(listener.socket);
    ASSERT_GE(connection, 0) << "the door never connected:\n" << terminal.output();
    std::string received;
    const bool text = row.screen != row.ansi;
    ASSERT_TRUE(read_until(connection, received, text ? "[ hit a key ]\r\n" : frame_end))
        << received;
    if (text) {
        EXPECT_EQ(received.find('\e'), std::string::npos) << received;
    }
    support::Screen screen;
    screen.feed(received);
    EXPECT_NE(screen.dump().find("Zerocool"), std::string::npos) << screen.dump();
    EXPECT_NE(screen.dump().find("A quote"), std::string::npos) << screen.dump();
    if (row.sends_key) {
        ASSERT_EQ(::send(connection, "x", 1, MSG_NOSIGNAL), 1);
    }

    const std::optional<support::Finish> finish = terminal.wait(10s);
    ASSERT_TRUE(finish.has_value()) << "the door did not end";
    EXPECT_EQ(finish->exit_code, 0);
    EXPECT_EQ(finish->signal, 0);
    EXPECT_EQ(terminal.output(), "") << "the door wrote to its terminal";
    // Nothing but the door reads this connection, so the key it left is taken before the close:
    // the board reads an end of file, not the reset that a board logs at every logon.
    EXPECT_EQ(end_of(connection), 0) << "not an end of file";
    char block[16];
    EXPECT_LT(::recv(other[0], block, sizeof block, MSG_DONTWAIT), 1)
        << "the door wrote to the socket the drop file named";
    for (int end : {connection, other[0], other[1]}) ::close(end);
}

INSTANTIATE_TEST_SUITE_P(
    Boards, DoorOnItsPort,
    ::testing::ValuesIn(std::vector<PortCase>{
        {"Ipv4", false, false, true},
        {"Ipv6", true, false, true},
        {"OverBbsdevSocket", false, true, true},
        {"IdleLimit", false, false, false},
        {"TextScreen", false, false, true, PortCase::text_option},
        {"TextScreenOverBbsdevWithoutAnsi", false, true, true, PortCase::file_without_ansi},
    }),
    support::case_name);

TEST(DoorOnItsPortHangUp, EndsWithinASecond) {
    DoorDirectory directory;
    set_up(directory);
    const Listener listener = listen_on(false);
    ASSERT_GE(listener.socket, 0);
    support::PtySession terminal(support::door_launch_as_board(
        directory.path(), {"--port=" + std::to_string(listener.port), "door32.sys"}));
    const int connection = accept_first(listener.socket);
    ::close(listener.socket);
    ASSERT_GE(connection, 0);
    std::string received;
    ASSERT_TRUE(read_until(connection, received, frame_end)) << received;
    ::close(connection);
    const std::optional<support::Finish> finish = terminal.wait(1s);
    ASSERT_TRUE(finish.has_value()) << "the door stayed after the caller hung up";
    EXPECT_EQ(finish->signal, 0);
}

// A port nobody listens on, and a board whose listener takes no more connections (its backlog
// full, which Linux answers by dropping the request rather than refusing it): either is a
// failure in the log, and the door does not wait for ever.
struct RefusedCase {
    std::string label;
    bool backlog_full;
    std::string reason;
};

class DoorOnItsPortRefused : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(DoorOnItsPortRefused, IsAFailureInTheLog) {
    DoorDirectory directory;
    set_up(directory);
    Listener listener = listen_on(false);
    ASSERT_GE(listener.socket, 0);
    std::vector<int> waiting;
    if (GetParam().backlog_full) {
        ASSERT_EQ(::listen(listener.socket, 0), 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<std::uint16_t>(listener.port));
        for (int queued = 0; queued < 3; ++queued) {
            waiting.push_back(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
            ::connect(waiting.back(), reinterpret_cast<sockaddr*>(&address), sizeof address);
        }
        ::usleep(200000);
    } else {
        // A port the system just handed out and took back.
        ::close(listener.socket);
        listener.socket = -1;
    }
    const support::Result result = support::run_piped(
        support::door_launch(directory.path(), {"--log=" + directory.file("door.log"),
                                                "--port=" + std::to_string(listener.port),
                                                "door32.sys"}),
        {}, 60s);
    EXPECT_EQ(result.finish.exit_code, 1);
    EXPECT_EQ(result.finish.signal, 0);
    const std::string log = directory.read("door.log");
    EXPECT_NE(log.find("Can't connect to port " + std::to_string(listener.port) + ": " +
                       GetParam().reason),
              std::string::npos)
        << log;
    for (int end : waiting) ::close(end);
    if (listener.socket >= 0) ::close(listener.socket);
}

INSTANTIATE_TEST_SUITE_P(Listeners, DoorOnItsPortRefused,
                         ::testing::ValuesIn(std::vector<RefusedCase>{
                             {"NobodyListens", false, "Connection refused"},
                             {"BacklogFull", true, "Connection timed out"},
                         }),
                         support::case_name);

}  // namespace
