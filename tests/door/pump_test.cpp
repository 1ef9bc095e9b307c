// SPDX-License-Identifier: MIT
// The door under boards that hand the caller's line to it on a pseudo-terminal: a pump that
// passes on the door's output only while the door runs, as some boards' pumps do, must still get
// every byte; a pump that never reads must not hold the door; and a board started with the
// hang-up signals ignored or blocked must still see the door go when it signals a hang-up.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <ostream>
#include <poll.h>
#include <pty.h>
#include <stdexcept>
#include <string>
#include <string_view>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

#include "tests/support/bytes.hpp"
#include "tests/support/cases.hpp"
#include "tests/support/door_directory.hpp"
#include "tests/support/door_launch.hpp"
#include "tests/support/process.hpp"
#include "tests/support/starting_mode.hpp"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using support::DoorDirectory;
using support::PrintTo;

// ---------------------------------------------------------------------------------------------
// A board's pump

struct PumpRun {
    std::string passed_on;               // what the pump read before it saw the door end
    std::optional<support::Finish> finish;  // nothing: killed at the deadline
    std::chrono::milliseconds lasted{};  // from the start to the end the pump saw
};

enum class Pump { reads, never_reads };

// How often the pump looks: a board's loop also serves the caller's socket and its own screen.
constexpr std::chrono::milliseconds pump_period = 50ms;

// Runs the door on a fresh pseudo-terminal, its controlling terminal, and pumps the master side
// the way a board does that stops at the exit it sees: at each turn it asks whether the door has
// ended, and once it has, it reads nothing more. Sends keys once `after` has come by.
PumpRun run_under_pump(const support::Launch& launch, Pump pump, std::string_view after = {},
                       std::string_view keys = {}) {
    const support::LaunchEnvironment environment(launch);
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    int master = -1, slave = -1;
    if (::openpty(&master, &slave, nullptr, nullptr, &size) != 0)
        throw std::runtime_error("openpty failed");
    ::fcntl(master, F_SETFD, FD_CLOEXEC);
    // The door's own CR LF, untouched: boards set the line raw.
    termios mode;
    ::tcgetattr(slave, &mode);
    mode.c_oflag &= ~OPOST;
    ::tcsetattr(slave, TCSANOW, &mode);

    const auto start = Clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
        ::setsid();
        ::ioctl(slave, TIOCSCTTY, 0);
        for (int line : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) ::dup2(slave, line);
        ::close(slave);
        support::exec_launch(launch, environment);
    }
    // Only the door holds the slave side: its exit is the line's end.
    ::close(slave);

    PumpRun run;
    const auto deadline = start + 10s;
    bool keys_sent = keys.empty();
    for (;;) {
        // A turn of the board's loop: is the door still there? Then pass on what it wrote.
        ::usleep(std::chrono::microseconds(pump_period).count());
        int status = 0;
        if (::waitpid(child, &status, WNOHANG) == child) {
            run.finish = support::finish_of(status);
            break;
        }
        if (Clock::now() > deadline) {
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);
            break;
        }
        if (pump == Pump::never_reads) continue;
        for (pollfd line{master, POLLIN, 0}; ::poll(&line, 1, 0) > 0 && (line.revents & POLLIN);) {
            char block[4096];
            const ssize_t count = ::read(master, block, sizeof block);
            if (count <= 0) break;
            run.passed_on.append(block, static_cast<std::size_t>(count));
        }
        if (!keys_sent && run.passed_on.find(after) != std::string::npos) {
            [[maybe_unused]] const ssize_t sent = ::write(master, keys.data(), keys.size());
            keys_sent = true;
        }
    }
    run.lasted = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    ::close(master);
    return run;
}

// The door as a board starts it, under a frozen clock, so that a piped run of it sends the same.
support::Launch door_launch(const DoorDirectory& directory,
                            std::function<void()> in_child = {}) {
    support::Launch launch = support::door_launch_as_board(directory.path(), {"CALLER.TXT"},
                                                           std::move(in_child));
    launch.frozen_clock = "2026-12-22 13:07:42";
    // A sanitizer's leak check at exit would keep the line open a while of its own accord.
    launch.environment.push_back(
        "ASAN_OPTIONS=verify_asan_link_order=0:exitcode=86:detect_leaks=0");
    return launch;
}

// The output with the key prompt's animation frames taken out: how many of them a run shows
// depends on when the key came. Frames after the opening one begin "\e[30m[ " and end "\e[13D".
std::string without_frames(std::string output) {
    for (std::size_t at; (at = output.find("\e[30m[ ")) != output.npos;) {
        const std::size_t end = output.find("\e[13D", at);
        if (end == output.npos) break;
        output.erase(at, end + 5 - at);
    }
    return output;
}

struct PumpCase {
    std::string label;
    std::function<void(const DoorDirectory&)> prepare;
    int exit_code;
    std::string key;  // sent at the key prompt's first frame; empty: none
};

// Settings in file order: fancy pause_after time_date clear_before pause_before color_shift
// file_count. Every position of the data file gives the quote "A\n".
std::function<void(const DoorDirectory&)> door_with(std::string ini) {
    return [ini](const DoorDirectory& directory) {
        directory.write("VELMORA.INI", ini);
        directory.write("VELMORA.0", "#A\n#A\n");
        directory.write("CALLER.TXT", "1\nbob\n");
    };
}

class BoardPump : public ::testing::TestWithParam<PumpCase> {};

TEST_P(BoardPump, GetsEveryByteThatAPipeGets) {
    const PumpCase& row = GetParam();
    DoorDirectory directory;
    row.prepare(directory);
    const support::Result piped = support::run_piped(door_launch(directory), row.key, 10s);
    ASSERT_EQ(piped.finish.exit_code, row.exit_code) << piped.output;

    // A lost tail shows in one run or another; every one of them must be whole.
    for (int attempt = 1; attempt <= 3; ++attempt) {
        SCOPED_TRACE("run " + std::to_string(attempt));
        const PumpRun run =
            run_under_pump(door_launch(directory), Pump::reads, "\e[30m[ ", row.key);
        ASSERT_TRUE(run.finish.has_value()) << "the door did not end: " << run.passed_on;
        EXPECT_EQ(run.finish->signal, 0);
        EXPECT_EQ(run.finish->exit_code, row.exit_code);
        EXPECT_TRUE(support::same_bytes(piped.output, without_frames(run.passed_on)))
            << "(expected: what the door sent on a pipe; seen: what the board passed on)";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Endings, BoardPump,
    ::testing::ValuesIn(std::vector<PumpCase>{
        // About 1,100 bytes, the last of them written just before the exit.
        {"QuoteWithPromptOff", door_with("1 0 1 0 0 0 1"), 0, ""},
        {"FailureLine", [](const DoorDirectory& directory) {
             directory.write("CALLER.TXT", "1\nbob\n");
         }, 1, ""},
        // The prompt's erase is what the caller must see last.
        {"EndAfterKey", door_with("0 1 0 0 0 0 1"), 0, "k"},
    }),
    support::case_name);

// A pump that never reads: the door's wait for it has a bound, well under a second beyond the
// door's own work, which the same run on a pipe shows.
TEST(BoardPumpNeverReading, HoldsTheDoorOnlyForAMoment) {
    DoorDirectory directory;
    door_with("1 0 1 0 0 0 1")(directory);
    const auto piped_start = Clock::now();
    const support::Result piped = support::run_piped(door_launch(directory), {}, 10s);
    const auto work = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - piped_start);
    ASSERT_EQ(piped.finish.exit_code, 0);

    const PumpRun run = run_under_pump(door_launch(directory), Pump::never_reads);
    ASSERT_TRUE(run.finish.has_value()) << "the door waited for a reader for ever";
    EXPECT_EQ(run.finish->signal, 0);
    EXPECT_EQ(run.finish->exit_code, 0);
    EXPECT_LT(run.lasted, work + 1s) << "the door's own work took " << work.count() << " ms";
}

// ---------------------------------------------------------------------------------------------
// A hang-up under a board started with the hang-up signals ignored or blocked

struct InheritedCase {
    std::string label;
    int signal;
    bool blocked;  // held back by the board rather than ignored
};

class InheritedHangUp : public ::testing::TestWithParam<InheritedCase> {};

TEST_P(InheritedHangUp, EndsTheDoorWithinASecond) {
    const InheritedCase& row = GetParam();
    DoorDirectory directory;
    door_with("0 1 0 0 0 0 1")(directory);
    const support::StartingMode started;
    support::PtySession session(door_launch(directory, [&started, row] {
        started.set_in_child();
        if (row.blocked) {
            sigset_t held;
            sigemptyset(&held);
            sigaddset(&held, row.signal);
            ::sigprocmask(SIG_BLOCK, &held, nullptr);
        } else {
            ::signal(row.signal, SIG_IGN);
        }
    }));
    // The board's line stays open: only the signal says the caller is gone.
    ASSERT_TRUE(session.read_until_text("\e[30m[ ")) << session.output();
    ::kill(session.pid(), row.signal);
    const std::optional<support::Finish> finish = session.wait(1s);
    ASSERT_TRUE(finish.has_value()) << "the door stayed after the hang-up";
    EXPECT_EQ(finish->signal, row.signal);
    EXPECT_EQ(started.differences(session.slave()), "");
}

INSTANTIATE_TEST_SUITE_P(
    Boards, InheritedHangUp,
    ::testing::ValuesIn(std::vector<InheritedCase>{
        {"SighupIgnored", SIGHUP, false},
        {"SigtermIgnored", SIGTERM, false},
        {"SighupBlocked", SIGHUP, true},
    }),
    support::case_name);

}  // namespace
