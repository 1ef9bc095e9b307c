// SPDX-License-Identifier: MIT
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
#include "tests/support/text.hpp"

namespace {

using namespace std::chrono_literals;
using support::DoorDirectory;
using support::PtySession;
using support::PrintTo;

// The prompt as the caller sees it after each frame: "[ hit a key ]" in 13 columns, the brackets
// bold black, one letter normal magenta and the letter after it bright magenta, the others bright
// white. The opening frame lights h and i; each frame after it moves the highlight one letter to
// the right, from y round to h, and then on from i again.
constexpr std::string_view prompt_text = "[ hit a key ]";
constexpr int letter_offsets[] = {2, 3, 4, 6, 8, 9, 10};  // h, i, t, a, k, e, y
constexpr int letters = sizeof letter_offsets / sizeof letter_offsets[0];
using namespace support::colours;

// What clears the prompt's row once a key is waiting.
const std::string erase = "  " + std::string(21, '\b') + std::string(11, ' ') + "\e[44D\e[K\e[0m";

// The letter (0 for h to 6 for y) the prompt shows in normal magenta, the cursor back on its
// first column as every frame leaves it; -1 and what is wrong otherwise.
int highlight_shown(const support::Screen& screen, std::string& fault) {
    const auto [column, row] = screen.cursor();
    const std::string shown = screen.text(row, column, column + 12);
    if (shown != prompt_text) {
        fault = "the prompt shows \"" + shown + "\"";
        return -1;
    }
    for (int offset : {0, 12}) {
        const support::Cell bracket = screen.cell(column + offset, row);
        if (bracket.foreground != black || !bracket.bold) fault = "a bracket is not bold black";
    }
    int normal = -1, bright = -1;
    for (int letter = 0; letter < letters; ++letter) {
        const support::Cell cell = screen.cell(column + letter_offsets[letter], row);
        if (cell.foreground == magenta && !cell.bold && normal < 0)
            normal = letter;
        else if (cell.foreground == magenta && cell.bold && bright < 0)
            bright = letter;
        else if (cell.foreground != white || !cell.bold)
            fault = "letter " + std::to_string(letter + 1) + " is neither white nor lit";
    }
    if (normal < 0 || bright != (normal + 1) % letters)
        fault = "no normal magenta letter before a bright one";
    return fault.empty() ? normal : -1;
}

// The highlight after each whole frame of the output, in order, the opening frame's first; a
// frame that does not show the prompt as it should stops the list and says why in fault.
std::vector<int> highlights_in(const std::string& output, std::string& fault) {
    support::Screen screen;
    std::vector<int> highlights;
    for (std::size_t from = 0, end; (end = output.find(support::frame_end, from)) != output.npos;) {
        end += support::frame_end.size();
        screen.feed(std::string_view(output).substr(from, end - from));
        from = end;
        const int highlight = highlight_shown(screen, fault);
        if (highlight < 0) {
            fault = "after frame " + std::to_string(highlights.size()) + ": " + fault + "\n" +
                    screen.dump();
            break;
        }
        highlights.push_back(highlight);
    }
    return highlights;
}

// What the door sent after the prompt's last frame.
std::string after_frames(const std::string& output) {
    const std::size_t last = output.rfind(support::frame_end);
    return last == output.npos ? output : output.substr(last + support::frame_end.size());
}

// A key that was waiting when the prompt began: the opening frame, then at once the erase.
void expect_only_opening_frame(const std::string& output) {
    std::string fault;
    EXPECT_EQ(highlights_in(output, fault), std::vector<int>{0}) << fault;
    EXPECT_TRUE(after_frames(output).starts_with(erase)) << "after the opening frame: "
                                                         << after_frames(output);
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
    return session.read_until(
        [](const std::string& seen) { return support::count_of(seen, support::frame_end) >= 2; });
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
        return support::count_of(seen, support::frame_end) >= 9;
    })) << session.output();
    session.send("k");
    const std::optional<support::Finish> finish = session.wait();
    ASSERT_TRUE(finish.has_value()) << "the door did not end after the key";
    EXPECT_EQ(finish->exit_code, 0);
    EXPECT_EQ(finish->signal, 0);

    const std::string& output = session.output();
    std::string fault;
    const std::vector<int> highlights = highlights_in(output, fault);
    EXPECT_TRUE(fault.empty()) << fault;
    ASSERT_GE(highlights.size(), 9u);
    // The opening frame once, then frames 1 to 6 over and over: i to y lit, never h again.
    for (std::size_t index = 0; index < highlights.size(); ++index)
        EXPECT_EQ(highlights[index], index == 0 ? 0 : static_cast<int>((index - 1) % 6) + 1)
            << "frame " << index;
    EXPECT_TRUE(after_frames(output).starts_with(erase)) << "after the last frame: "
                                                         << after_frames(output);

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

// ---------------------------------------------------------------------------------------------
// The text screen's waits

// The pause takes one key code and the prompt, shown once, ends on the next one, which stays for
// whatever reads next; nothing is drawn while they wait.
TEST(TextScreenWaits, PauseTakesOneKeyAndThePromptLeavesTheNext) {
    DoorDirectory directory;
    set_up(directory, "1 1 0 0 1 0 1");
    PtySession session(support::door_launch_as_board(directory.path(), {"--text", "CALLER.TXT"}));
    ASSERT_TRUE(support::key_mode_on(session.slave())) << session.output();
    ASSERT_TRUE(session.read_until_text("Press [any key] to continue.\r")) << session.output();
    const std::size_t at_pause = session.output().size();
    session.send("a");
    ASSERT_TRUE(session.read_until_text("[ hit a key ]\r")) << session.output();
    ASSERT_TRUE(support::key_mode_on(session.slave())) << session.output();
    // An animated prompt would have drawn frames by now.
    session.read_for(300ms);
    const std::string before_key = session.output();
    session.send("b");
    const std::optional<support::Finish> finish = session.wait();
    ASSERT_TRUE(finish.has_value()) << "the door did not end after the key";
    EXPECT_EQ(finish->exit_code, 0);
    EXPECT_EQ(support::waiting_input(session.slave()), "b");
    // The prompt was the last thing written, with its line end (which the terminal, adding its
    // own CR, shows as CR CR LF): nothing came while it waited, nor after the key.
    EXPECT_TRUE(before_key.ends_with("[ hit a key ]\r\r\n")) << before_key;
    EXPECT_EQ(session.output(), before_key);
    EXPECT_EQ(session.output().find('\e', at_pause), std::string::npos) << session.output();
}

}  // namespace
