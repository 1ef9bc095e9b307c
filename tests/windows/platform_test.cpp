// SPDX-License-Identifier: MIT
// The Windows platform files in the tests' own process: the caller's line on a real loopback
// socket (telnet commands out of the keys, 0xFF doubled, a hang-up seen) and on pipes, and the
// files a program reads and replaces. The telnet rules and the held input are the same code on
// every platform, with tests of their own that need no system of either (line_test).

#include <gtest/gtest.h>

#include <winsock2.h>
#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/clock.hpp"
#include "platform/console.hpp"
#include "platform/files.hpp"
#include "platform/io.hpp"
#include "platform/temporary_files.hpp"

namespace {

using namespace std::string_literals;

// ---------------------------------------------------------------------------------------------
// The caller's line on a loopback connection

class Winsock : public testing::Environment {
public:
    void SetUp() override {
        WSADATA data;
        ASSERT_EQ(::WSAStartup(MAKEWORD(2, 2), &data), 0);
    }
};
testing::Environment* const winsock = testing::AddGlobalTestEnvironment(new Winsock);

// A connected pair: the board's end (handed to the console, as a board hands it to the door)
// and the caller's.
class SocketLine : public testing::Test {
protected:
    void SetUp() override {
        const SOCKET listener = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        int size = sizeof address;
        ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ASSERT_EQ(::listen(listener, 1), 0);
        ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size), 0);
        caller_ = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        ASSERT_EQ(::connect(caller_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        board_ = ::accept(listener, nullptr, nullptr);
        ::closesocket(listener);
        ASSERT_NE(board_, INVALID_SOCKET);
        // Windows boards hand the door the caller's own telnet connection.
        ASSERT_EQ(console::default_socket_telnet(), console::SocketTelnet::raw);
        ASSERT_TRUE(console::is_socket(static_cast<console::Handle>(board_)));
        console::attach_socket(static_cast<console::Handle>(board_), console::SocketTelnet::raw);
    }
    void TearDown() override {
        console::attach_standard();
        if (caller_ != INVALID_SOCKET) ::closesocket(caller_);
        ::closesocket(board_);
    }

    void caller_sends(const std::string& bytes) {
        ASSERT_EQ(::send(caller_, bytes.data(), static_cast<int>(bytes.size()), 0),
                  static_cast<int>(bytes.size()));
    }
    // What reached the caller, waiting up to a second for the first byte.
    std::string caller_receives() {
        std::string received;
        char block[4096];
        for (int wait_ms = 1000;; wait_ms = 50) {
            WSAPOLLFD readable{caller_, POLLRDNORM, 0};
            if (::WSAPoll(&readable, 1, wait_ms) <= 0) return received;
            const int count = ::recv(caller_, block, sizeof block, 0);
            if (count <= 0) return received;
            received.append(block, static_cast<std::size_t>(count));
        }
    }
    void caller_hangs_up() {
        ::closesocket(caller_);
        caller_ = INVALID_SOCKET;
    }

    SOCKET board_ = INVALID_SOCKET;
    SOCKET caller_ = INVALID_SOCKET;
};

TEST_F(SocketLine, KeysArriveWithoutTheTelnetCommands) {
    caller_sends("1\xFF\xFB\x18" "2\xFF\xFA\x18\x00xterm\xFF\xF0\xFF\xFF\r\0"s "Q\r\n");
    std::string keys;
    for (int key; keys.size() < 6 && (key = console::read_key()) >= 0;)
        keys += static_cast<char>(key);
    EXPECT_EQ(keys, "12\xFF\rQ\r");
}

TEST_F(SocketLine, ATelnetCommandAloneIsNoKeyWaiting) {
    caller_sends("\xFF\xF1\xFF\xFD\x01");
    EXPECT_FALSE(console::key_waiting(300));
    caller_sends("k");
    EXPECT_TRUE(console::key_waiting(1000));
    EXPECT_EQ(console::read_key(), 'k');
}

// A stream of commands, as fast as the caller can send them, ends no wait early and holds none
// past its time.
TEST_F(SocketLine, AWaitEndsOnTimeUnderAStreamOfCommands) {
    std::string commands;
    for (int count = 0; count < 8192; ++count) commands += "\xFF\xF1";
    u_long no_wait = 1;
    ::ioctlsocket(caller_, FIONBIO, &no_wait);
    for (int round = 0; round < 5; ++round) {
        for (int block = 0; block < 64; ++block)
            ::send(caller_, commands.data(), static_cast<int>(commands.size()), 0);
        const std::int64_t start = monotonic_clock::now_ms();
        EXPECT_FALSE(console::key_waiting(200));
        EXPECT_LT(monotonic_clock::now_ms() - start, 2000);
    }
}

// The caller stopped reading: writes give up at the deadline instead of waiting for ever.
TEST_F(SocketLine, WritesToACallerWhoStoppedReadingGiveUpAtTheDeadline) {
    const std::string text(65536, 'x');
    console::give_up_writes_at(monotonic_clock::now_ms() + 300);
    console::Sent sent = console::Sent::all;
    for (int attempt = 0; attempt < 2000 && sent == console::Sent::all; ++attempt)
        sent = console::send(text.data(), text.size());
    console::give_up_writes_at(INT64_MAX);
    EXPECT_EQ(sent, console::Sent::out_of_time);
}

// A socket never connected, fresh or bound, has no peer: no caller is on it.
TEST(SocketCheck, AnUnconnectedSocketIsNone) {
    const SOCKET fresh = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    EXPECT_FALSE(console::is_socket(static_cast<console::Handle>(fresh)));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(fresh, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    EXPECT_FALSE(console::is_socket(static_cast<console::Handle>(fresh)));
    ::closesocket(fresh);
}

// A listening socket is no caller's line: a send on it would never return.
TEST(SocketCheck, AListeningSocketIsNone) {
    const SOCKET listener = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 1), 0);
    EXPECT_FALSE(console::is_socket(static_cast<console::Handle>(listener)));
    ::closesocket(listener);
}

TEST_F(SocketLine, CommandBytesOfOursLeaveDoubled) {
    const std::string text = "\xDB\xFF \xFF\xFF!";
    EXPECT_EQ(console::send(text.data(), text.size()), console::Sent::all);
    EXPECT_EQ(caller_receives(), "\xDB\xFF\xFF \xFF\xFF\xFF\xFF!");
}

TEST_F(SocketLine, AHangUpEndsTheWaitAndEveryRead) {
    EXPECT_FALSE(console::key_waiting(50));
    caller_hangs_up();
    const std::int64_t start = monotonic_clock::now_ms();
    EXPECT_TRUE(console::key_waiting(10000));
    EXPECT_LT(monotonic_clock::now_ms() - start, 5000);
    EXPECT_EQ(console::read_key(), -1);
    EXPECT_TRUE(console::key_waiting(10000));
}

TEST_F(SocketLine, WritesToAHungUpCallerFindTheLineGone) {
    caller_hangs_up();
    const std::string text(65536, 'x');
    console::Sent sent = console::Sent::all;
    for (int attempt = 0; attempt < 100 && sent == console::Sent::all; ++attempt) {
        sent = console::send(text.data(), text.size());
        ::Sleep(10);
    }
    EXPECT_EQ(sent, console::Sent::line_gone);
    EXPECT_EQ(console::send("y", 1), console::Sent::line_gone);
}

// ---------------------------------------------------------------------------------------------
// The caller's line on pipes, as a board that pumps a door's standard handles gives it

class PipeLine : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(::CreatePipe(&keys_read_, &keys_write_, nullptr, 0));
        ASSERT_TRUE(::CreatePipe(&bytes_read_, &bytes_write_, nullptr, 0));
        console::attach(reinterpret_cast<console::Handle>(keys_read_),
                        reinterpret_cast<console::Handle>(bytes_write_));
    }
    void TearDown() override {
        console::attach_standard();
        for (HANDLE handle : {keys_read_, keys_write_, bytes_read_, bytes_write_})
            if (handle) ::CloseHandle(handle);
    }
    void type(const std::string& keys) {
        DWORD written;
        ASSERT_TRUE(::WriteFile(keys_write_, keys.data(), DWORD(keys.size()), &written, nullptr));
    }
    void end_keys() {
        ::CloseHandle(keys_write_);
        keys_write_ = nullptr;
    }

    HANDLE keys_read_ = nullptr, keys_write_ = nullptr;
    HANDLE bytes_read_ = nullptr, bytes_write_ = nullptr;
};

TEST_F(PipeLine, KeysComeAsTypedAndTelnetBytesAreKeysThere) {
    EXPECT_FALSE(console::key_waiting(50));
    type("a\xFF\xF1\r\0"s);
    EXPECT_TRUE(console::key_waiting(1000));
    std::string keys;
    for (int count = 0; count < 5; ++count) keys += static_cast<char>(console::read_key());
    EXPECT_EQ(keys, "a\xFF\xF1\r\0"s);
}

TEST_F(PipeLine, AKeyHandedBackComesFirst) {
    type("b");
    EXPECT_EQ(console::read_key(), 'b');
    console::unread_key('b');
    console::unread_key('a');
    EXPECT_TRUE(console::key_waiting(0));
    EXPECT_EQ(console::read_key(), 'a');
    EXPECT_EQ(console::read_key(), 'b');
}

TEST_F(PipeLine, TheEndOfTheKeysIsTheCallerGone) {
    end_keys();
    EXPECT_TRUE(console::key_waiting(10000));
    EXPECT_EQ(console::read_key(), -1);
}

TEST_F(PipeLine, BytesLeaveUnchangedWithoutTelnetDoubling) {
    const std::string text = "\xFF\r\n\x1B[0m";
    EXPECT_EQ(console::send(text.data(), text.size()), console::Sent::all);
    char got[16];
    DWORD count = 0;
    ASSERT_TRUE(::ReadFile(bytes_read_, got, sizeof got, &count, nullptr));
    EXPECT_EQ(std::string(got, count), text);
    EXPECT_FALSE(console::output_is_file());
    EXPECT_FALSE(console::input_is_terminal());
}

TEST_F(PipeLine, AReaderGoneIsTheLineGone) {
    ::CloseHandle(bytes_read_);
    bytes_read_ = nullptr;
    EXPECT_EQ(console::send("x", 1), console::Sent::line_gone);
}

// ---------------------------------------------------------------------------------------------
// The console's screen, when standard output is one (the wine test runs this on a terminal, in a
// locale whose console code page is another)

TEST(ConsoleScreen, ShowsCodePage437AndObeysAnsiSequences) {
    const HANDLE screen = ::GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    if (!::GetConsoleMode(screen, &mode)) GTEST_SKIP() << "standard output is no console";
    EXPECT_EQ(::GetConsoleOutputCP(), 437u);
    EXPECT_TRUE(mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING);
}

// ---------------------------------------------------------------------------------------------
// Files

class Directory : public testing::Test {
protected:
    void SetUp() override {
        const auto* test = testing::UnitTest::GetInstance()->current_test_info();
        path_ = std::filesystem::temp_directory_path() /
                ("velmora-" + std::to_string(::GetCurrentProcessId()) + "-" + test->name());
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    void TearDown() override {
        for (const auto& entry : std::filesystem::directory_iterator(path_))
            ::SetFileAttributesW(entry.path().c_str(), FILE_ATTRIBUTE_NORMAL);
        std::filesystem::remove_all(path_);
    }
    std::string file(const std::string& name) const { return (path_ / name).string(); }
    void write(const std::string& name, const std::string& contents) const {
        std::ofstream(path_ / name, std::ios::binary) << contents;
    }
    std::string contents(const std::string& name) const {
        std::ifstream in(path_ / name, std::ios::binary);
        std::ostringstream all;
        all << in.rdbuf();
        return all.str();
    }
    std::vector<std::string> names() const {
        std::vector<std::string> found;
        const std::string directory = path_.string();
        files::for_each_name(directory.c_str(),
                             [&found](const char* name) { found.push_back(name); });
        std::sort(found.begin(), found.end());
        return found;
    }

    std::filesystem::path path_;
};

TEST_F(Directory, OnlyARegularFileOpensForTheDoor) {
    write("VELMORA.0", "#one#two#");
    const files::File file = files::open_regular(this->file("VELMORA.0").c_str());
    ASSERT_TRUE(file.is_open());
    EXPECT_TRUE(files::is_regular(file.descriptor()));
    EXPECT_EQ(files::size_of(file.descriptor()), 9);
    char window[4] = {};
    EXPECT_EQ(io::read_at(file.descriptor(), window, 3, 5), 3);
    EXPECT_EQ(std::string(window, 3), "two");
    EXPECT_EQ(io::read_at(file.descriptor(), window, 3, 9), 0);

    std::filesystem::create_directory(path_ / "VELMORA.1");
    EXPECT_EQ(files::open_regular(this->file("VELMORA.1").c_str()).failure(), files::not_regular);
    EXPECT_EQ(files::open_regular("NUL").failure(), files::not_regular);
    errno = 0;
    EXPECT_EQ(files::open_regular(this->file("VELMORA.2").c_str()).failure(), -1);
    EXPECT_EQ(errno, ENOENT);
}

TEST_F(Directory, AReadOnlyFileIsLeftAlone) {
    write("VELMORA.INI", "1 1 1 1 0 1 2");
    ::SetFileAttributesA(file("VELMORA.INI").c_str(), FILE_ATTRIBUTE_READONLY);
    errno = 0;
    EXPECT_FALSE(files::replace_file(file("VELMORA.INI").c_str(), "0 0 0 0 0 0 1"));
    EXPECT_EQ(errno, EACCES);
    EXPECT_EQ(contents("VELMORA.INI"), "1 1 1 1 0 1 2");
    EXPECT_EQ(names(), std::vector<std::string>{"VELMORA.INI"});
}

// What a killed save leaves under a process id too large for the name (written as owner 0) is
// removed by the next save once no program holds it open, as a live maker holds its own.
TEST_F(Directory, ANameOfAnUnknownMakerGoesOnceNobodyHoldsIt) {
    write("VELMORA.INI", "1 1 1 1 0 1 2");
    char name[sizeof "VELMORA.INI.abcdef"];
    temporary_files::make_name(name, "VELMORA.INI", 0x40000000u, 1);
    ASSERT_EQ(temporary_files::owner_of(name, "VELMORA.INI"), 0u);
    write(name, "left");
    const HANDLE maker = ::CreateFileA(file(name).c_str(), GENERIC_WRITE | DELETE, 0, nullptr,
                                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(maker, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(files::replace_file(file("VELMORA.INI").c_str(), "0 0 0 0 0 0 1"));
    EXPECT_EQ(names(), (std::vector<std::string>{"VELMORA.INI", name}));
    ::CloseHandle(maker);
    EXPECT_TRUE(files::replace_file(file("VELMORA.INI").c_str(), "0 0 0 0 0 0 2"));
    EXPECT_EQ(names(), std::vector<std::string>{"VELMORA.INI"});
    EXPECT_EQ(contents("VELMORA.INI"), "0 0 0 0 0 0 2");
}

TEST_F(Directory, AppendsGoToTheEndOfALogFile) {
    EXPECT_TRUE(files::append_to(file("velmora.log").c_str(), "one\n"));
    EXPECT_TRUE(files::append_to(file("velmora.log").c_str(), "two\n"));
    EXPECT_EQ(contents("velmora.log"), "one\ntwo\n");
    EXPECT_FALSE(files::append_to(file("missing\\velmora.log").c_str(), "x"));
}

}  // namespace
