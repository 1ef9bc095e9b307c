// SPDX-License-Identifier: MIT
// The caller's line on a socket, in the test's own process: telnet commands are never keys, a
// key stays in the socket until it is read, 0xFF is doubled only on a raw telnet connection,
// and the far end's close is the caller gone. (The telnet reader on its own: telnet_test.cpp.)

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

#include "common/output.hpp"
#include "platform/clock.hpp"
#include "platform/console.hpp"
#include "platform/telnet.hpp"
#include "tests/support/attached_line.hpp"

namespace {

using console::SocketTelnet;
using namespace std::string_literals;

// What the console's key reading gives, key by key, until n keys or the caller is gone.
std::string read_keys(std::size_t n) {
    std::string keys;
    for (int key; keys.size() < n && (key = console::read_key()) >= 0;)
        keys += static_cast<char>(key);
    return keys;
}

TEST(SocketLine, KeysComeThroughTelnetAndTheEndIsTheCallerGone) {
    support::AttachedLine line(SocketTelnet::raw);
    line.type(std::string_view("\xff\xfb\x01\xff\xfa\x18\x00x\xff\xf0" "a\r\0b\xff\xff", 16));
    EXPECT_EQ(read_keys(4), "a\rb\xff");
    line.end_keys();
    EXPECT_TRUE(console::key_waiting(5000));
    EXPECT_EQ(console::read_key(), -1);
}

TEST(SocketLine, TelnetCommandsEndNoWaitAndAKeyStaysInTheSocket) {
    support::AttachedLine line(SocketTelnet::raw);
    line.type("\xff\xfd\x01\xff\xf1");
    EXPECT_FALSE(console::key_waiting(0));
    line.type("k");
    EXPECT_TRUE(console::key_waiting(0));
    // Waiting took the commands but not the key: a board reading after the door finds it.
    char next = 0;
    EXPECT_EQ(::recv(line.socket(), &next, 1, MSG_PEEK | MSG_DONTWAIT), 1);
    EXPECT_EQ(next, 'k');
    EXPECT_EQ(console::read_key(), 'k');
    EXPECT_FALSE(console::key_waiting(0));
}

TEST(SocketLine, AnIacBeforeNoCommandIsTheKeyFFAndTheByteStays) {
    support::AttachedLine line(SocketTelnet::raw);
    line.type("\xff" "a");
    EXPECT_TRUE(console::key_waiting(0));
    char next = 0;
    EXPECT_EQ(::recv(line.socket(), &next, 1, MSG_PEEK | MSG_DONTWAIT), 1);
    EXPECT_EQ(next, 'a');
    EXPECT_EQ(read_keys(2), "\xff" "a");
}

// As Synchronet's socket I/O hands it: the caller's IAC IAC is one 0xFF, and that is a key.
TEST(SocketLine, ALoneFFFromTheBoardIsAKeyThatStays) {
    support::AttachedLine line(SocketTelnet::board);
    line.type("\xff");
    EXPECT_TRUE(console::key_waiting(0));
    char next = 0;
    EXPECT_EQ(::recv(line.socket(), &next, 1, MSG_PEEK | MSG_DONTWAIT), 1);
    EXPECT_EQ(next, '\xff');
    EXPECT_EQ(read_keys(1), "\xff");
}

// A stream of commands that never ends: a wait still ends when its time is up, and the key
// behind them is found.
TEST(SocketLine, AWaitEndsOnTimeUnderAStreamOfCommands) {
    support::AttachedLine line(SocketTelnet::raw);
    std::string commands;
    for (int count = 0; count < 4000; ++count) commands += "\xff\xf1";
    line.type(commands);
    line.type("\xff\xfa\x18");
    line.type(commands);
    EXPECT_FALSE(console::key_waiting(50));
    line.type("\xff\xf0k");
    for (int tries = 0; tries < 1000 && !console::key_waiting(10); ++tries) {
    }
    EXPECT_EQ(console::read_key(), 'k');
}

// The line's reader stopped reading: writes give up at the deadline, on every kind of line.
class StalledLine : public testing::TestWithParam<support::AttachedLine::Kind> {};

TEST_P(StalledLine, WritesGiveUpAtTheDeadline) {
    support::AttachedLine line(GetParam());
    const std::string block(64 * 1024, 'x');
    console::give_up_writes_at(monotonic_clock::now_ms() + 300);
    console::Sent sent = console::Sent::all;
    for (int count = 0; count < 1000 && sent == console::Sent::all; ++count)
        sent = console::send(block.data(), block.size());
    console::give_up_writes_at(INT64_MAX);
    EXPECT_EQ(sent, console::Sent::out_of_time);
}

INSTANTIATE_TEST_SUITE_P(Lines, StalledLine,
                         testing::Values(support::AttachedLine::Kind::pipes,
                                         support::AttachedLine::Kind::terminal,
                                         support::AttachedLine::Kind::socket));

struct DoublingCase {
    const char* name;
    SocketTelnet telnet;
    std::string sent;
    friend void PrintTo(const DoublingCase& row, std::ostream* out) { *out << row.name; }
};

class SocketOutput : public testing::TestWithParam<DoublingCase> {};

TEST_P(SocketOutput, DoublesFFOnlyOnARawTelnetConnection) {
    support::AttachedLine line(GetParam().telnet);
    output::print("\xff" "a\xff\xff\n\xfe");
    EXPECT_EQ(line.written(), GetParam().sent);
}

INSTANTIATE_TEST_SUITE_P(
    Telnet, SocketOutput,
    testing::ValuesIn(std::vector<DoublingCase>{
        {"Board", SocketTelnet::board, "\xff" "a\xff\xff\r\n\xfe"},
        {"Raw", SocketTelnet::raw, "\xff\xff" "a\xff\xff\xff\xff\r\n\xfe"},
    }),
    [](const testing::TestParamInfo<DoublingCase>& info) { return info.param.name; });

TEST(SocketLine, AWriteAfterTheFarEndClosedFindsTheLineGone) {
    support::AttachedLine line(SocketTelnet::raw);
    line.end_keys();
    EXPECT_EQ(console::send("x", 1), console::Sent::line_gone);
    EXPECT_EQ(console::send("y", 1), console::Sent::line_gone);
}

TEST(SocketLine, OnlyAnOpenStreamSocketIsOne) {
    support::AttachedLine line(SocketTelnet::board);
    EXPECT_TRUE(console::is_socket(line.socket()));
    int datagrams[2], pipe_ends[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_DGRAM, 0, datagrams), 0);
    ASSERT_EQ(::pipe(pipe_ends), 0);
    EXPECT_FALSE(console::is_socket(datagrams[0]));
    // A listening socket is no caller's connection.
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr address{};
    address.sa_family = AF_UNIX;
    ASSERT_EQ(::bind(listener, &address, sizeof(sa_family_t)), 0);
    ASSERT_EQ(::listen(listener, 1), 0);
    EXPECT_FALSE(console::is_socket(listener));
    // Nor is one never connected: it has no peer.
    const int unconnected = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    EXPECT_FALSE(console::is_socket(unconnected));
    ::close(unconnected);
    ::close(listener);
    EXPECT_FALSE(console::is_socket(pipe_ends[0]));
    const int closed = pipe_ends[1];
    for (int end : {datagrams[0], datagrams[1], pipe_ends[0], pipe_ends[1]}) ::close(end);
    EXPECT_FALSE(console::is_socket(closed));
    EXPECT_FALSE(console::is_socket(-1));
}

// A connection the caller reset before the door looked has lost its peer, yet it is the caller's
// line, found gone at once, not a socket that never had a caller.
TEST(SocketLine, AConnectionResetByTheCallerIsStillTheLine) {
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), size), 0);
    ASSERT_EQ(::listen(listener, 1), 0);
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size), 0);
    const int door = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_EQ(::connect(door, reinterpret_cast<sockaddr*>(&address), size), 0);
    const int caller = ::accept(listener, nullptr, nullptr);
    ASSERT_GE(caller, 0);
    const linger reset{1, 0};
    ASSERT_EQ(::setsockopt(caller, SOL_SOCKET, SO_LINGER, &reset, sizeof reset), 0);
    ::close(caller);
    pollfd ready{door, POLLIN, 0};
    ASSERT_EQ(::poll(&ready, 1, 10000), 1);
    EXPECT_TRUE(console::is_socket(door));
    ::close(door);
    ::close(listener);
}

}  // namespace
