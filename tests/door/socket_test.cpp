// SPDX-License-Identifier: MIT
// The door as a socket door: DOOR32.SYS names an inherited stream socket (comm type 2 and its
// descriptor), and standard input and output are /dev/null, as Synchronet runs a DOOR32 door on
// Linux. Every byte and key goes through the socket; anything else DOOR32.SYS can say leaves the
// door on standard input and output.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <fcntl.h>
#include <netinet/in.h>
#include <optional>
#include <ostream>
#include <poll.h>
#include <stdexcept>
#include <memory>
#include <string>
#include <string_view>
#include <sys/socket.h>
#include <sys/wait.h>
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
using support::PrintTo;
using Clock = std::chrono::steady_clock;
using support::DoorDirectory;

// Plain style with the key prompt; one quote with a 0xFF (CP437's blank glyph) in it.
const std::string plain_with_prompt = "0 1 0 0 0 0 1";
const std::string quote = "Caf\xff au lait";
const std::string one_quote = "#" + quote + "\n#" + quote + "\n";
const std::string frozen_clock = "2026-03-14 15:09:26";

using support::count_of;
using support::frame_end;

// DOOR32.SYS as a board writes it for this logon: comm type and handle, then the rest, with
// the minutes the caller has left on line 9.
std::string door32_sys(std::string_view comm_type, std::string_view handle,
                       std::string_view minutes_left = "90") {
    return std::string(comm_type) + "\r\n" + std::string(handle) +
           "\r\n38400\r\nVelmora Test BBS\r\n42\r\nJANE SMITH\r\nzerocool\r\n110\r\n" +
           std::string(minutes_left) + "\r\n1\r\n3\r\n";
}

void set_up(const DoorDirectory& directory) {
    directory.write("VELMORA.INI", plain_with_prompt);
    directory.write("VELMORA.0", one_quote);
}

// How the board reaches the caller: Synchronet hands a door one end of a local pair.
enum class Transport { socket_pair, tcp_loopback };

// A board's two ends of one caller's connection, both closed on exec.
struct Connection {
    int board = -1;  // the end the caller's bytes come from
    int door = -1;   // the end handed to the door
};

Connection connect(Transport transport) {
    Connection connection;
    if (transport == Transport::socket_pair) {
        int ends[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
            throw std::runtime_error("socketpair failed");
        connection.board = ends[0];
        connection.door = ends[1];
        return connection;
    }
    // On a port the system picks, so that parallel runs never meet.
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        ::listen(listener, 1) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) != 0)
        throw std::runtime_error("no loopback listener");
    connection.board = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (::connect(connection.board, reinterpret_cast<sockaddr*>(&address), size) != 0)
        throw std::runtime_error("loopback connect failed");
    connection.door = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    ::close(listener);
    if (connection.door < 0) throw std::runtime_error("loopback accept failed");
    return connection;
}

// The door started on a connection as a socket door: the door's end inherited under its own
// number, standard input /dev/null, standard output /dev/null or a pipe of the test's.
class SocketDoor {
public:
    // small_buffers: the socket holds as little as the system allows on the way to the caller,
    // so that a caller who never reads stops the door's writes within a few frames.
    SocketDoor(const DoorDirectory& directory, Transport transport,
               std::vector<std::string> options = {}, bool output_piped = false,
               bool small_buffers = false, std::string_view minutes_left = "90")
        : connection_(connect(transport)) {
        if (small_buffers) {
            const int least = 1;
            ::setsockopt(connection_.door, SOL_SOCKET, SO_SNDBUF, &least, sizeof least);
            ::setsockopt(connection_.board, SOL_SOCKET, SO_RCVBUF, &least, sizeof least);
        }
        std::vector<std::string> arguments = std::move(options);
        arguments.push_back("DOOR32.SYS");
        directory.write("DOOR32.SYS",
                        door32_sys("2", std::to_string(connection_.door), minutes_left));
        support::Launch launch = support::door_launch_as_board(directory.path(), arguments);
        launch.frozen_clock = frozen_clock;
        int piped[2] = {-1, -1};
        if (output_piped && ::pipe2(piped, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
        environment_ = std::make_unique<support::LaunchEnvironment>(launch);
        door_ = ::fork();
        if (door_ == 0) {
            const int nowhere = ::open("/dev/null", O_RDWR);
            if (nowhere < 0 || ::fcntl(connection_.door, F_SETFD, 0) != 0) ::_exit(125);
            ::dup2(nowhere, STDIN_FILENO);
            ::dup2(output_piped ? piped[1] : nowhere, STDOUT_FILENO);
            support::exec_launch(launch, *environment_);
        }
        if (output_piped) {
            ::close(piped[1]);
            standard_output_ = piped[0];
        }
    }
    ~SocketDoor() {
        if (!finish_) {
            ::kill(door_, SIGKILL);
            ::waitpid(door_, nullptr, 0);
        }
        for (int end : {connection_.board, connection_.door, standard_output_})
            if (end >= 0) ::close(end);
    }
    SocketDoor(const SocketDoor&) = delete;
    SocketDoor& operator=(const SocketDoor&) = delete;

    // Reads until count frames of the key prompt have come, for at most 10 s.
    bool read_frames(std::size_t count) {
        const auto end = Clock::now() + 10s;
        while (count_of(received_, frame_end) < count && Clock::now() < end)
            if (read_some(100ms) < 0) return false;
        return count_of(received_, frame_end) >= count;
    }
    void send(std::string_view bytes) {
        ASSERT_EQ(::send(connection_.board, bytes.data(), bytes.size(), MSG_NOSIGNAL),
                  static_cast<ssize_t>(bytes.size()));
    }
    // The caller hangs up: the board's end closes.
    void hang_up() {
        ::close(connection_.board);
        connection_.board = -1;
    }
    // Waits for the door's end, reading meanwhile; nothing when the deadline passed.
    std::optional<support::Finish> wait(std::chrono::milliseconds deadline) {
        const auto end = Clock::now() + deadline;
        while (!finish_ && Clock::now() < end) {
            int status = 0;
            if (::waitpid(door_, &status, WNOHANG) == door_) {
                finish_ = support::finish_of(status);
                break;
            }
            if (connection_.board < 0 || read_some(10ms) < 0) ::usleep(1000);
        }
        if (finish_)
            while (connection_.board >= 0 && read_some(0ms) > 0) {
            }
        return finish_;
    }
    // Sends bytes over and over, as fast as the door takes them, until the door ends or the
    // deadline passed; reads what the door sends meanwhile.
    std::optional<support::Finish> flood(std::string_view bytes, std::chrono::milliseconds deadline) {
        const auto end = Clock::now() + deadline;
        while (!finish_ && Clock::now() < end) {
            ::send(connection_.board, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            read_some(0ms);
            int status = 0;
            if (::waitpid(door_, &status, WNOHANG) == door_) finish_ = support::finish_of(status);
            else ::usleep(200);
        }
        return finish_;
    }
    // Waits for the door's end without ever reading what it sends.
    std::optional<support::Finish> wait_without_reading(std::chrono::milliseconds deadline) {
        const auto end = Clock::now() + deadline;
        while (!finish_ && Clock::now() < end) {
            int status = 0;
            if (::waitpid(door_, &status, WNOHANG) == door_) finish_ = support::finish_of(status);
            else ::usleep(10000);
        }
        return finish_;
    }
    // The caller's end of the stream: no more keys, though it could still read.
    void half_close() { ::shutdown(connection_.board, SHUT_WR); }
    // The caller's connection reset.
    void reset() {
        const linger abort{1, 0};
        ::setsockopt(connection_.board, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
        hang_up();
    }
    const std::string& received() const { return received_; }
    // What the door left unread in its end of the socket, for the board to read next.
    std::string left_in_socket() const {
        char block[256];
        const ssize_t count = ::recv(connection_.door, block, sizeof block, MSG_DONTWAIT);
        return std::string(block, count > 0 ? static_cast<std::size_t>(count) : 0);
    }
    // What the door wrote to its standard output, when that is the test's pipe.
    std::string standard_output() const {
        std::string written;
        char block[4096];
        for (ssize_t count; (count = ::read(standard_output_, block, sizeof block)) > 0;)
            written.append(block, static_cast<std::size_t>(count));
        return written;
    }

private:
    // How many bytes came within wait; -1 once the door's side is closed and all is read.
    ssize_t read_some(std::chrono::milliseconds wait) {
        pollfd from{connection_.board, POLLIN, 0};
        if (::poll(&from, 1, static_cast<int>(wait.count())) <= 0) return 0;
        char block[65536];
        const ssize_t count = ::recv(connection_.board, block, sizeof block, MSG_DONTWAIT);
        if (count <= 0) return -1;
        received_.append(block, static_cast<std::size_t>(count));
        return count;
    }

    Connection connection_;
    // Holds the frozen clock's shared state, so it outlives the door.
    std::unique_ptr<support::LaunchEnvironment> environment_;
    pid_t door_ = -1;
    int standard_output_ = -1;
    std::optional<support::Finish> finish_;
    std::string received_;
};

std::string transport_name(const testing::TestParamInfo<Transport>& info) {
    return info.param == Transport::socket_pair ? "SocketPair" : "TcpLoopback";
}

void PrintTo(Transport transport, std::ostream* out) {
    *out << (transport == Transport::socket_pair ? "socket pair" : "TCP loopback");
}

class DoorOnASocket : public testing::TestWithParam<Transport> {};

// The whole logon through the socket: greeting, quote and key prompt; the key that ends it stays
// for the board.
TEST_P(DoorOnASocket, GreetsShowsTheQuoteAndTakesAKey) {
    DoorDirectory directory;
    set_up(directory);
    SocketDoor door(directory, GetParam(), {}, true);
    ASSERT_TRUE(door.read_frames(1)) << door.received();
    support::Screen screen;
    screen.feed(door.received());
    const std::string shown = screen.dump();
    EXPECT_NE(shown.find("Zerocool"), shown.npos) << shown;
    EXPECT_NE(shown.find(support::cp437_to_utf8(quote)), shown.npos) << shown;

    door.send("x");
    const std::optional<support::Finish> finish = door.wait(10s);
    ASSERT_TRUE(finish.has_value());
    EXPECT_EQ(finish->exit_code, 0);
    EXPECT_EQ(finish->signal, 0);
    EXPECT_EQ(door.left_in_socket(), "x");
    EXPECT_EQ(door.standard_output(), "");
}

TEST_P(DoorOnASocket, EndsWithinASecondOfAHangUp) {
    DoorDirectory directory;
    set_up(directory);
    SocketDoor door(directory, GetParam());
    ASSERT_TRUE(door.read_frames(1)) << door.received();
    door.hang_up();
    const std::optional<support::Finish> finish = door.wait(1s);
    ASSERT_TRUE(finish.has_value()) << "the door stayed after the caller hung up";
    EXPECT_EQ(finish->signal, 0);
}

// Bytes at the prompt: telnet commands are no key where the door reads telnet (raw); after the
// board's telnet work every byte is one, a lone 0xFF (the caller's IAC IAC) too. The key that
// ends the prompt stays for the board.
struct PromptBytesCase {
    const char* name;
    std::string option;
    std::string commands;  // sent first: the prompt must go on turning
    std::string key;
};

class DoorAtThePrompt : public testing::TestWithParam<PromptBytesCase> {};

TEST_P(DoorAtThePrompt, EndsOnAKeyAndOnNoCommand) {
    const PromptBytesCase& row = GetParam();
    DoorDirectory directory;
    set_up(directory);
    SocketDoor door(directory, Transport::socket_pair, {row.option});
    ASSERT_TRUE(door.read_frames(1)) << door.received();
    if (!row.commands.empty()) {
        door.send(row.commands);
        const std::size_t frames = count_of(door.received(), frame_end);
        ASSERT_TRUE(door.read_frames(frames + 2)) << "a telnet command ended the prompt";
    }
    door.send(row.key);
    const std::optional<support::Finish> finish = door.wait(10s);
    ASSERT_TRUE(finish.has_value()) << "the key did not end the prompt";
    EXPECT_EQ(finish->exit_code, 0);
    EXPECT_EQ(door.left_in_socket(), row.key);
}

INSTANTIATE_TEST_SUITE_P(
    Telnet, DoorAtThePrompt,
    testing::ValuesIn(std::vector<PromptBytesCase>{
        {"RawCommandsThenKey", "--telnet=raw", "\xff\xfd\x01\xff\xfa\x18\x01\xff\xf0\xff\xf1", "x"},
        {"BoardLoneFF", "--telnet=board", "", "\xff"},
        {"BoardByDefaultLoneFF", "--idle=300", "", "\xff"},
    }),
    support::case_name);

// What a peer can do at the prompt to hold the node: a stream of telnet commands that never
// ends, a subnegotiation that never closes, never reading what the door sends. The idle limit
// ends the door all the same, as it ends it for an idle caller (status 0). A hang-up ends it
// with one status however it came: the caller's end of the stream (a half-close) or a reset.
// The bounds are generous: bench/flood measures how soon.
enum class Peer { nop_flood, endless_subnegotiation, never_reads, half_close, reset };

struct PeerCase {
    const char* name;
    Transport transport;
    Peer peer;
    int exit_code;
};

class DoorAndItsPeer : public testing::TestWithParam<PeerCase> {};

TEST_P(DoorAndItsPeer, EndsAsTheIdleLimitOrTheHangUpSays) {
    const PeerCase& row = GetParam();
    DoorDirectory directory;
    set_up(directory);
    SocketDoor door(directory, row.transport, {"--telnet=raw", "--idle=4"}, false,
                    row.peer == Peer::never_reads);
    const auto start = Clock::now();
    std::optional<support::Finish> finish;
    if (row.peer == Peer::never_reads) {
        finish = door.wait_without_reading(30s);
    } else {
        ASSERT_TRUE(door.read_frames(1)) << door.received();
        if (row.peer == Peer::half_close) door.half_close();
        if (row.peer == Peer::reset) door.reset();
        const bool nop = row.peer == Peer::nop_flood;
        std::string flood = nop ? "" : "\xff\xfa\x18";
        while (flood.size() < 16384) flood += nop ? "\xff\xf1" : "ab";
        finish = nop || row.peer == Peer::endless_subnegotiation ? door.flood(flood, 30s)
                                                                 : door.wait(30s);
    }
    ASSERT_TRUE(finish.has_value()) << "the door held the node";
    EXPECT_LT(Clock::now() - start, 20s);
    EXPECT_EQ(finish->signal, 0);
    EXPECT_EQ(finish->exit_code, row.exit_code);
}

INSTANTIATE_TEST_SUITE_P(
    Peers, DoorAndItsPeer,
    testing::ValuesIn(std::vector<PeerCase>{
        {"NopFloodSocketPair", Transport::socket_pair, Peer::nop_flood, 0},
        {"NopFloodTcp", Transport::tcp_loopback, Peer::nop_flood, 0},
        {"EndlessSubnegotiationSocketPair", Transport::socket_pair, Peer::endless_subnegotiation, 0},
        {"EndlessSubnegotiationTcp", Transport::tcp_loopback, Peer::endless_subnegotiation, 0},
        {"NeverReadsSocketPair", Transport::socket_pair, Peer::never_reads, 0},
        {"NeverReadsTcp", Transport::tcp_loopback, Peer::never_reads, 0},
        {"HalfCloseSocketPair", Transport::socket_pair, Peer::half_close, 1},
        {"HalfCloseTcp", Transport::tcp_loopback, Peer::half_close, 1},
        {"ResetTcp", Transport::tcp_loopback, Peer::reset, 1},
    }),
    support::case_name);

// A caller with no time left who never reads: the time left ends the write that waits for the
// caller, as it ends the key prompt, well before the idle limit would.
TEST(DoorAndItsPeerOutOfTime, EndsAWriteNobodyReadsAtTheTimeLeft) {
    DoorDirectory directory;
    set_up(directory);
    SocketDoor door(directory, Transport::socket_pair, {"--telnet=raw", "--idle=300"}, false, true,
                    "0");
    const auto start = Clock::now();
    const std::optional<support::Finish> finish = door.wait_without_reading(30s);
    ASSERT_TRUE(finish.has_value()) << "the door held the node past the caller's time";
    EXPECT_LT(Clock::now() - start, 20s);
    EXPECT_EQ(finish->signal, 0);
    EXPECT_EQ(finish->exit_code, 0);
}

INSTANTIATE_TEST_SUITE_P(Transports, DoorOnASocket,
                         testing::Values(Transport::socket_pair, Transport::tcp_loopback),
                         transport_name);

// Who doubles 0xFF: by default the board (Synchronet's socket doors do the telnet work), with
// --telnet=raw the door. Otherwise the bytes are the same.
TEST(DoorOnASocketTelnet, DoublesFFOnlyWhenTheConnectionIsRaw) {
    DoorDirectory directory;
    set_up(directory);
    std::string sent[3];
    const std::vector<std::string> options[3] = {{}, {"--telnet=board"}, {"--telnet=raw"}};
    for (int run = 0; run < 3; ++run) {
        SocketDoor door(directory, Transport::socket_pair, options[run]);
        ASSERT_TRUE(door.read_frames(1)) << run;
        door.send("x");
        ASSERT_TRUE(door.wait(10s).has_value()) << run;
        // The prompt's frames depend on timing; what comes before the first is fixed.
        sent[run] = door.received().substr(0, door.received().find(frame_end));
    }
    EXPECT_EQ(count_of(sent[0], "\xff"), 1u);
    EXPECT_EQ(sent[1], sent[0]);
    EXPECT_EQ(count_of(sent[2], "\xff\xff"), 1u);
    std::string undoubled = sent[2];
    undoubled.erase(undoubled.find("\xff\xff"), 1);
    EXPECT_EQ(undoubled, sent[0]);
}

// What DOOR32.SYS says that is no socket door: the door runs on standard input and output, as
// it always has, and sends nothing to any socket it may have inherited.
struct NoSocketCase {
    const char* name;
    std::string comm_type;
    std::string handle;  // "socket", "pipe", "listener", "unconnected", "tcp", "bound tcp":
                         // the descriptor of one; else as it is
    bool logged;         // whether --log learns that line 2 named no socket
    friend void PrintTo(const NoSocketCase& row, std::ostream* out) { *out << row.name; }
};

class DoorOffTheSocket : public testing::TestWithParam<NoSocketCase> {};

TEST_P(DoorOffTheSocket, RunsOnStandardInputAndOutput) {
    const NoSocketCase& row = GetParam();
    DoorDirectory directory;
    set_up(directory);
    directory.write("VELMORA.INI", "0 0 0 0 0 0 1");
    Connection connection = connect(Transport::socket_pair);
    int pipe_ends[2];
    ASSERT_EQ(::pipe2(pipe_ends, O_CLOEXEC), 0);
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr address{};
    address.sa_family = AF_UNIX;
    ASSERT_EQ(::bind(listener, &address, sizeof(sa_family_t)), 0);
    ASSERT_EQ(::listen(listener, 1), 0);
    // A stream socket that was never connected has no peer: no caller is on it.
    const int unconnected = ::socket(row.handle == "unconnected" ? AF_UNIX : AF_INET,
                                     SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(unconnected, 0);
    if (row.handle == "bound tcp") {
        sockaddr_in loopback{};
        loopback.sin_family = AF_INET;
        loopback.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(::bind(unconnected, reinterpret_cast<sockaddr*>(&loopback), sizeof loopback), 0);
    }
    const int named = row.handle == "socket"     ? connection.door
                      : row.handle == "pipe"     ? pipe_ends[0]
                      : row.handle == "listener" ? listener
                      : row.handle == "unconnected" || row.handle == "tcp" ||
                              row.handle == "bound tcp"
                          ? unconnected
                          : -1;
    directory.write("DOOR32.SYS", door32_sys(row.comm_type, named >= 0 ? std::to_string(named)
                                                                       : row.handle));
    const std::string log = directory.path() + "/door.log";
    support::Launch launch = support::door_launch_as_board(
        directory.path(), {"--log=" + log, "DOOR32.SYS"},
        [connection, pipe_ends, listener, unconnected] {
            for (int end : {connection.door, pipe_ends[0], listener, unconnected})
                ::fcntl(end, F_SETFD, 0);
        });
    launch.frozen_clock = frozen_clock;
    const support::Result result = support::run_piped(launch);
    EXPECT_EQ(result.finish.exit_code, 0);
    EXPECT_NE(result.output.find("Zerocool"), std::string::npos) << result.output;
    char block[16];
    EXPECT_LT(::recv(connection.board, block, sizeof block, MSG_DONTWAIT), 1)
        << "the door wrote to the socket";
    const std::string logged = directory.read("door.log");
    const std::string line_2 = "DOOR32.SYS line 2 (\"" +
                               (named >= 0 ? std::to_string(named) : row.handle) +
                               "\") names no connected socket";
    EXPECT_EQ(logged.find(line_2) != logged.npos, row.logged) << logged;
    for (int end :
         {connection.board, connection.door, pipe_ends[0], pipe_ends[1], listener, unconnected})
        ::close(end);
}

INSTANTIATE_TEST_SUITE_P(
    Drop, DoorOffTheSocket,
    testing::ValuesIn(std::vector<NoSocketCase>{
        {"HandleZero", "2", "0", false},         // Mystic on Linux: the caller on standard I/O
        {"LocalLogon", "0", "socket", false},    // comm type 0, even with a socket at hand
        {"HandleThatIsAPipe", "2", "pipe", true},
        {"HandleThatIsListening", "2", "listener", true},
        {"HandleThatIsAnUnconnectedUnixSocket", "2", "unconnected", true},
        {"HandleThatIsAFreshTcpSocket", "2", "tcp", true},
        {"HandleThatIsABoundTcpSocket", "2", "bound tcp", true},
        {"HandleNotOpen", "2", "987", true},
        {"StandardInputAndNoHandle", "0", "-1", false},  // Synchronet's standard I/O doors
        {"HandleNoNumber", "2", "14x", true},
    }),
    [](const testing::TestParamInfo<NoSocketCase>& info) { return info.param.name; });

}  // namespace
