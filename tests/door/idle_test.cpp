// A caller who walks away: with --idle=1 on a pseudo-terminal and no key, each wait for a key
// gives up after a second, as a key would end it, and the door finishes its display, exits 0 and
// gives the terminal mode back.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <optional>
#include <string>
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

}  // namespace
