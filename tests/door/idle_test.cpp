// SPDX-License-Identifier: MIT
// A caller who walks away: with --idle=1 on a pseudo-terminal and no key, each wait for a key
// gives up after a second, as a key would end it, and the door finishes its display, exits 0 and
// gives the terminal mode back, without waiting for the line's reader as a run with a key does.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <sys/syscall.h>
#include <termios.h>
#include <vector>

#include "tests/support/cases.hpp"
#include "tests/support/door_directory.hpp"
#include "tests/support/door_launch.hpp"
#include "tests/support/process.hpp"
#include "tests/support/screen.hpp"
#include "tests/support/starting_mode.hpp"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using support::DoorDirectory;
using support::PtySession;
using support::PrintTo;

// What clears the key prompt's row.
const std::string erase = "  " + std::string(21, '\b') + std::string(11, ' ') + "\e[44D\e[K\e[0m";

struct IdleCase {
    std::string label;
    std::string ini;  // fancy pause_after time_date clear_before pause_before color_shift count
    int waits;        // how many waits for a key the display has
};

class DoorIdle : public ::testing::TestWithParam<IdleCase> {};

// True once the door waits for a key: the terminal is out of line mode.
bool waiting_for_key(const PtySession& session) {
    termios mode;
    return ::tcgetattr(session.slave(), &mode) == 0 && (mode.c_lflag & ICANON) == 0;
}

TEST_P(DoorIdle, GivesUpEachWaitAfterTheLimitAndEndsWell) {
    const IdleCase& row = GetParam();
    DoorDirectory directory;
    directory.write("VELMORA.INI", row.ini);
    directory.write("VELMORA.0", "#A\n#A\n");
    directory.write("CALLER.TXT", "1\nbob\n");
    const support::StartingMode started;
    PtySession session(support::door_launch_as_board(directory.path(), {"--idle=1", "CALLER.TXT"},
                                                     [&started] { started.set_in_child(); }));

    ASSERT_TRUE(session.read_until([&](const std::string&) { return waiting_for_key(session); }))
        << "the door never waited for a key:\n" << session.output();
    const auto first_wait = Clock::now();
    const std::optional<support::Finish> finish = session.wait(row.waits * 1s + 2s);
    const auto waited =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - first_wait);
    ASSERT_TRUE(finish.has_value()) << "still waiting after " << waited.count() << " ms:\n"
                                    << session.output();
    // Each wait lasts its second: a limit of one second is not a limit of none. The margin is
    // for the moment the wait was seen to begin, which is late by a poll or two.
    EXPECT_GE(waited, row.waits * 1s - 300ms) << "gave up early";
    EXPECT_EQ(finish->signal, 0);
    EXPECT_EQ(finish->exit_code, 0);
    EXPECT_EQ(started.differences(session.slave()), "");

    // Nothing of either wait is left: the fancy display clears the pause line away, and the key
    // prompt erases its own row.
    const std::string& output = session.output();
    support::Screen screen;
    screen.feed(output);
    EXPECT_EQ(screen.dump().find("continue"), std::string::npos) << screen.dump();
    EXPECT_NE(screen.dump().find("quote for this logon"), std::string::npos) << screen.dump();
    // The first two settings: fancy, pause_after.
    const bool fancy = row.ini[0] == '1', key_prompt = row.ini[2] == '1';
    if (key_prompt) {
        EXPECT_NE(output.find(erase), std::string::npos);
        const auto [column, prompt_row] = screen.cursor();
        // Fancy: a line feed follows the erased row.
        const int erased_row = fancy ? prompt_row - 1 : prompt_row;
        EXPECT_EQ(screen.text(erased_row), std::string(80, ' ')) << screen.dump();
        EXPECT_EQ(column, 1) << screen.dump();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Waits, DoorIdle,
    ::testing::ValuesIn(std::vector<IdleCase>{
        {"PlainKeyPrompt", "0 1 0 0 0 0 1", 1},
        {"FancyPauseLine", "1 0 0 0 1 0 1", 1},
        {"FancyKeyPrompt", "1 1 0 0 0 0 1", 1},
        {"FancyBothWaits", "1 1 0 0 1 0 1", 2},
    }),
    support::case_name);

// ---------------------------------------------------------------------------------------------
// The wait for the line's reader at the end

// What /proc says a live process is doing; nullopt once it has ended or cannot be looked at.
struct ProcessState {
    char state;         // R, S, Z, ...
    bool in_timed_poll;  // blocked in poll with a timeout: the end's wait for the line's reader
};

std::optional<ProcessState> state_of(pid_t process) {
    const std::string base = "/proc/" + std::to_string(process);
    std::ifstream stat(base + "/stat");
    std::string pid_text, name;
    ProcessState seen{};
    // The name is in parentheses and has no blank here ("(velmora)").
    if (!(stat >> pid_text >> name >> seen.state)) return std::nullopt;
    std::ifstream syscall(base + "/syscall");
    long number = -1;
    unsigned long fds = 0, count = 0, timeout = 0;
    std::string line;
    if (std::getline(syscall, line) &&
        std::sscanf(line.c_str(), "%ld %lx %lx %lx", &number, &fds, &count, &timeout) == 4) {
        // The key waits and a full line's wait have their own timeouts, but they are over once
        // the door has given the terminal back; a wait for ever (-1) is a write's.
#ifdef SYS_poll
        if (number == SYS_poll) seen.in_timed_poll = static_cast<int>(timeout) >= 0;
#endif
        if (number == SYS_ppoll) seen.in_timed_poll = timeout != 0;
    }
    return seen;
}

struct LingerCase {
    std::string label;
    std::string ini;
    std::string idle;
    bool key;      // a key ends the prompt; otherwise the idle limit does
    bool lingers;  // the door waits for the line's reader before it ends
};

void PrintTo(const LingerCase& value, std::ostream* out) { *out << value.label; }

class DoorEnd : public ::testing::TestWithParam<LingerCase> {};

// After a key the door gives the board's pump a moment to take the last bytes; after the idle
// limit nobody is at the keyboard, and the node is wanted back at once.
TEST_P(DoorEnd, WaitsForTheLinesReaderUnlessTheIdleLimitEndedTheRun) {
    const LingerCase& row = GetParam();
    DoorDirectory directory;
    directory.write("VELMORA.INI", row.ini);
    directory.write("VELMORA.0", "#A\n#A\n");
    directory.write("CALLER.TXT", "1\nbob\n");
    PtySession session(
        support::door_launch_as_board(directory.path(), {"--idle=" + row.idle, "CALLER.TXT"}));
    ASSERT_TRUE(session.read_until([&](const std::string&) { return waiting_for_key(session); }))
        << "the door never waited for a key:\n" << session.output();
    const std::string proc = "/proc/" + std::to_string(session.pid());
    if (!state_of(session.pid()) || !std::ifstream(proc + "/syscall"))
        GTEST_SKIP() << "no /proc view of the door's system calls here";
    // Under an emulator /proc shows the emulator's own calls, numbered for the host.
    if (std::filesystem::read_symlink(proc + "/exe").filename().string().starts_with("qemu-"))
        GTEST_SKIP() << "the door runs under an emulator; /proc shows the host's system calls";
    if (row.key) session.send(" ");

    // Watches the door until it has ended; what it does once it has given the terminal back
    // counts. The mode is looked at before the process, so that a look at the process after the
    // mode came back sees what the door does after it.
    bool mode_back = false, lingered = false;
    auto longest_gap = 0ms;
    auto last_look = Clock::now();
    const auto give_up = Clock::now() + 20s;
    for (;;) {
        ASSERT_LT(Clock::now(), give_up) << "the door never ended:\n" << session.output();
        mode_back = mode_back || !waiting_for_key(session);
        const std::optional<ProcessState> seen = state_of(session.pid());
        if (!seen || seen->state == 'Z') break;
        if (mode_back) lingered = lingered || seen->in_timed_poll;
        const auto now = Clock::now();
        const auto gap = std::chrono::duration_cast<std::chrono::milliseconds>(now - last_look);
        longest_gap = std::max(longest_gap, gap);
        last_look = now;
        session.read_for(1ms);
    }
    const std::optional<support::Finish> finish = session.wait();
    ASSERT_TRUE(finish.has_value());
    EXPECT_EQ(finish->exit_code, 0);
    if (row.lingers) {
        // The wait lasts a fifth of a second; a watcher held off longer than that may miss it.
        if (longest_gap < 50ms) {
            EXPECT_TRUE(lingered) << "ended without waiting for the reader";
        }
    } else {
        EXPECT_FALSE(lingered) << "waited for the line's reader after the idle limit";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Ends, DoorEnd,
    ::testing::ValuesIn(std::vector<LingerCase>{
        {"KeyEndsPlainPrompt", "0 1 0 0 0 0 1", "300", true, true},
        {"KeyEndsFancyPrompt", "1 1 0 0 0 0 1", "300", true, true},
        {"IdleLimitEndsPlainPrompt", "0 1 0 0 0 0 1", "1", false, false},
        {"IdleLimitEndsFancyPrompt", "1 1 0 0 0 0 1", "1", false, false},
        {"IdleLimitEndsFancyPauseLine", "1 0 0 0 1 0 1", "1", false, false},
    }),
    [](const auto& info) { return info.param.label; });

}  // namespace
