// The built door on a real pseudo-terminal, as a caller's line reaches it: the animated key prompt
// until a key comes, the key left waiting for whatever reads next, the terminal mode put back on
// every way out, a dropped line, the CPU the wait costs, and the single key the fancy display's
// pause takes.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <optional>
#include <ostream>
#include <poll.h>
#include <string>
#include <string_view>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "tests/support/cases.hpp"
#include "tests/support/door_directory.hpp"
#include "tests/support/door_launch.hpp"
#include "tests/support/process.hpp"
#include "tests/support/starting_mode.hpp"
#include "tests/support/screen.hpp"

namespace {

using namespace std::chrono_literals;
using support::DoorDirectory;
using support::PtySession;
using support::PrintTo;

// The prompt's frames as they go out; the opening frame starts it, then 1 to 6 over and over.
const std::string opening_frame = "\e[0;1;30m[ \e[0;35mh\e[1mi\e[37mt a key \e[30m]\e[13D";
const std::string frames[] = {
    "\e[30m[ \e[37mh\e[0;35mi\e[1mt \e[37ma key \e[30m]\e[13D",
    "\e[30m[ \e[37mhi\e[0;35mt \e[1ma \e[37mkey \e[30m]\e[13D",
    "\e[30m[ \e[37mhit \e[0;35ma \e[1mk\e[37mey \e[30m]\e[13D",
    "\e[30m[ \e[37mhit a \e[0;35mk\e[1me\e[37my \e[30m]\e[13D",
    "\e[30m[ \e[37mhit a k\e[0;35me\e[1my \e[30m]\e[13D",
    "\e[30m[ \e[35mh\e[37mit a ke\e[0;35my \e[1;30m]\e[13D",
};
// What clears the prompt's row once a key is waiting.
const std::string erase = "  " + std::string(21, '\b') + std::string(11, ' ') + "\e[44D\e[K\e[0m";

std::size_t count_of(std::string_view text, std::string_view part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != text.npos; at = text.find(part, at + 1)) ++count;
    return count;
}

// The frames, by number, that follow the opening frame back to back, and what comes after them.
struct FrameRun {
    std::vector<int> numbers;
    std::string after;
};

FrameRun frames_after_opening(const std::string& output) {
    FrameRun run;
    std::size_t at = output.find(opening_frame);
    if (at == output.npos) return run;
    at += opening_frame.size();
    for (bool more = true; more;) {
        more = false;
        for (int number = 1; number <= 6; ++number) {
            const std::string& frame = frames[number - 1];
            if (output.compare(at, frame.size(), frame) == 0) {
                run.numbers.push_back(number);
                at += frame.size();
                more = true;
                break;
            }
        }
    }
    run.after = output.substr(at);
    return run;
}

// A key that was waiting when the prompt began: the opening frame, then at once the erase.
void expect_only_opening_frame(const std::string& output) {
    EXPECT_EQ(count_of(output, opening_frame), 1u) << output;
    const FrameRun run = frames_after_opening(output);
    EXPECT_TRUE(run.numbers.empty()) << run.numbers.size() << " frames shown";
    EXPECT_TRUE(run.after.starts_with(erase)) << "after the opening frame: " << run.after;
}

// Settings in file order: fancy pause_after time_date clear_before pause_before color_shift
// file_count. Every position of the data file gives the quote "A\n".
void set_up(const DoorDirectory& directory, const std::string& ini) {
    directory.write("VELMORA.INI", ini);
    directory.write("VELMORA.0", "#A\n#A\n");
    directory.write("CALLER.TXT", "1\nbob\n");
}
const std::string plain_with_prompt = "0 1 0 0 0 0 1";

support::Launch door_launch(const DoorDirectory& directory, std::function<void()> in_child = {}) {
    return support::door_launch_as_board(directory.path(), {"CALLER.TXT"}, std::move(in_child));
}

// The prompt has passed its first key test, so the terminal is in key mode.
bool prompt_waiting(PtySession& session) {
    return session.read_until_text(frames[0]);
}

std::string last_sequence(const std::string& output) {
    const std::size_t at = output.rfind('\e');
    return at == output.npos ? std::string() : output.substr(at);
}

// ---------------------------------------------------------------------------------------------
// The key prompt

TEST(KeyPrompt, CyclesFramesUntilAKeyAndLeavesTheKeyAndAnEmptyRow) {
    DoorDirectory directory;
    set_up(directory, plain_with_prompt);
    PtySession session(door_launch(directory));
    // Eight frames after the opening one: frame 2 for the second time.
    ASSERT_TRUE(session.read_until([](const std::string& seen) {
        return count_of(seen, frames[1]) >= 2;
    })) << session.output();
    session.send("k");
    const std::optional<support::Finish> finish = session.wait();
    ASSERT_TRUE(finish.has_value()) << "the door did not end after the key";
    EXPECT_EQ(finish->exit_code, 0);
    EXPECT_EQ(finish->signal, 0);

    const std::string& output = session.output();
    EXPECT_EQ(count_of(output, opening_frame), 1u);
    const FrameRun run = frames_after_opening(output);
    ASSERT_GE(run.numbers.size(), 8u);
    for (std::size_t index = 0; index < run.numbers.size(); ++index)
        EXPECT_EQ(run.numbers[index], static_cast<int>(index % 6) + 1) << "frame " << index;
    EXPECT_TRUE(run.after.starts_with(erase)) << "after the last frame: " << run.after;

    // The key was only looked at.
    EXPECT_EQ(support::waiting_input(session.slave()), "k");

    // The prompt's row is empty, the cursor at its start, the attributes reset.
    support::Screen screen;
    screen.feed(output);
    const auto [column, row] = screen.cursor();
    EXPECT_EQ(column, 1) << screen.dump();
    EXPECT_EQ(screen.text(row), std::string(80, ' ')) << screen.dump();
    // The quote "A" and the prompt's own line feed above it.
    EXPECT_EQ(screen.text(row - 2), "A" + std::string(79, ' ')) << screen.dump();
    EXPECT_EQ(last_sequence(output), "\e[0m");
}

TEST(KeyPrompt, KeyAlreadyWaitingShowsOnlyTheOpeningFrame) {
    DoorDirectory directory;
    set_up(directory, plain_with_prompt);
    PtySession session(door_launch(directory));
    session.send("k");  // long before the door reaches its prompt
    const std::optional<support::Finish> finish = session.wait();
    ASSERT_TRUE(finish.has_value()) << "the door did not end with a key waiting";
    EXPECT_EQ(finish->exit_code, 0);

    expect_only_opening_frame(session.output());
    EXPECT_EQ(support::waiting_input(session.slave()), "k");
}

// ---------------------------------------------------------------------------------------------
// The terminal mode after the door

struct Ending {
    const char* name;
    int signal;  // sent while the prompt waits; 0: a key ends it
};

class TerminalMode : public ::testing::TestWithParam<Ending> {};

TEST_P(TerminalMode, IsTheModeTheDoorStartedWith) {
    const Ending& ending = GetParam();
    DoorDirectory directory;
    set_up(directory, plain_with_prompt);
    const support::StartingMode started;
    PtySession session(door_launch(directory, [&started] { started.set_in_child(); }));
    ASSERT_TRUE(prompt_waiting(session)) << session.output();
    termios waiting;
    ASSERT_EQ(::tcgetattr(session.slave(), &waiting), 0);
    EXPECT_EQ(waiting.c_lflag & (ICANON | ECHO), 0u) << "not in key mode while the prompt waits";

    if (ending.signal)
        ::kill(session.pid(), ending.signal);
    else
        session.send("k");
    const std::optional<support::Finish> finish = session.wait();
    ASSERT_TRUE(finish.has_value()) << "the door did not end";
    EXPECT_EQ(finish->signal, ending.signal);
    if (!ending.signal) {
        EXPECT_EQ(finish->exit_code, 0);
    }

    EXPECT_EQ(started.differences(session.slave()), "");
}

INSTANTIATE_TEST_SUITE_P(Endings, TerminalMode,
                         ::testing::Values(Ending{"KeyPressed", 0}, Ending{"Sigterm", SIGTERM},
                                           Ending{"Sighup", SIGHUP}),
                         support::case_name);

// ---------------------------------------------------------------------------------------------
// A dropped line, and the cost of waiting

TEST(DoorWaiting, HangUpEndsTheDoorWithinASecond) {
    DoorDirectory directory;
    set_up(directory, plain_with_prompt);
    PtySession session(door_launch(directory));
    ASSERT_TRUE(prompt_waiting(session)) << session.output();
    session.hang_up();
    // Any end will do, SIGHUP included; staying behind will not.
    EXPECT_TRUE(session.wait(1s).has_value()) << "the door stayed after the line dropped";
}

TEST(DoorWaiting, PromptWaitTakesLittleCpu) {
    DoorDirectory directory;
    set_up(directory, plain_with_prompt);
    PtySession session(door_launch(directory));
    ASSERT_TRUE(prompt_waiting(session)) << session.output();
    const auto cpu_before = support::cpu_time_of(session.pid());
    const auto wall_before = std::chrono::steady_clock::now();
    session.read_for(2s);
    const auto cpu_after = support::cpu_time_of(session.pid());
    const auto wall = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now() - wall_before);
    ASSERT_FALSE(session.wait(0ms).has_value()) << "the door ended without a key";
    EXPECT_LT((cpu_after - cpu_before).count() * 10, wall.count())
        << "CPU " << (cpu_after - cpu_before).count() << " us in " << wall.count() << " us";

    session.send("k");
    const std::optional<support::Finish> finish = session.wait();
    ASSERT_TRUE(finish.has_value());
    EXPECT_EQ(finish->exit_code, 0);
}

// ---------------------------------------------------------------------------------------------
// The pause before the fancy display

// A key of two codes: the pause takes the first, the prompt after the quote finds the second
// waiting and ends at once, and the second is still there when the door has gone.
TEST(FancyPause, TakesExactlyOneKeyCode) {
    DoorDirectory directory;
    set_up(directory, "1 1 0 0 1 0 1");
    PtySession session(door_launch(directory));
    ASSERT_TRUE(support::key_mode_on(session.slave())) << session.output();
    ASSERT_EQ(session.output().find("\e[2J"), std::string::npos) << "cleared before the pause";
    session.send("ab");
    const std::optional<support::Finish> finish = session.wait();
    ASSERT_TRUE(finish.has_value()) << "the door did not end";
    EXPECT_EQ(finish->exit_code, 0);

    expect_only_opening_frame(session.output());
    EXPECT_EQ(support::waiting_input(session.slave()), "b");
}

}  // namespace
