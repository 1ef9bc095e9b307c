// SPDX-License-Identifier: MIT
// The door fed what a hostile or broken board can give it: files that are not files, control keys
// at its key waits, and a line that is gone while it writes. Each must end the door quickly, with
// a status of its own, never by a signal.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <poll.h>
#include <string>
#include <string_view>
#include <sys/ioctl.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "tests/support/cases.hpp"
#include "tests/support/door_directory.hpp"
#include "tests/support/door_launch.hpp"
#include "tests/support/process.hpp"
#include "tests/support/text.hpp"
#include "tests/support/special_file.hpp"
#include "tests/support/starting_mode.hpp"

namespace {

using namespace std::chrono_literals;
using support::DoorDirectory;
using support::PtySession;
using support::PrintTo;
using support::count_of;
using support::frame_end;

// Every position of this data file selects the quote "A\n".
const std::string one_quote = "#A\n#A\n";

// Settings in file order: fancy pause_after time_date clear_before pause_before color_shift
// file_count.
const std::string plain_only = "0 0 0 0 0 0 1";
const std::string plain_with_prompt = "0 1 0 0 0 0 1";
const std::string fancy_pause_and_prompt = "1 1 0 0 1 0 1";

void set_up(const DoorDirectory& directory, const std::string& ini) {
    directory.write("VELMORA.INI", ini);
    directory.write("VELMORA.0", one_quote);
    directory.write("CALLER.TXT", "1\nbob\n");
}

// The door as a board starts it, in directory, with CALLER.TXT.
support::Launch door_launch(const DoorDirectory& directory, std::function<void()> in_child = {}) {
    return support::door_launch_as_board(directory.path(), {"CALLER.TXT"}, std::move(in_child));
}

// In the child: standard input a pipe that never ends, as the door itself holds its other end.
void input_held_open() {
    int keys[2];
    if (::pipe(keys) != 0) ::_exit(125);
    ::dup2(keys[0], STDIN_FILENO);
    ::close(keys[0]);
}

// ---------------------------------------------------------------------------------------------
// Files that are not regular files

struct FileRole {
    std::string name;
    std::string file;     // the name the special file takes in the door directory
    std::string message;  // what the door sends, CR LF included
};

const FileRole roles[] = {
    {"CallerFile", "CALLER.TXT", "\r\n\aError - Can't read CALLER.TXT\r\n"},
    {"Ini", "VELMORA.INI", "\r\n\aRun SETUP again. Initalization failed.\r\n"},
    // The start-up line feed is out before the data file is looked at.
    {"DataFile", "VELMORA.0", "\r\nCouldn't read VELMORA.0 properly!\r\n"},
};

struct SpecialCase {
    std::string name;
    support::SpecialFile kind;
    FileRole role;
};

std::vector<SpecialCase> special_cases() {
    std::vector<SpecialCase> cases;
    for (const support::SpecialFileKind& kind : support::special_file_kinds())
        for (const FileRole& role : roles)
            cases.push_back({kind.name + "As" + role.name, kind.kind, role});
    return cases;
}

class DoorSpecialFile : public testing::TestWithParam<SpecialCase> {};

TEST_P(DoorSpecialFile, FailsWithThatFilesMessageWithinASecond) {
    const SpecialCase& row = GetParam();
    DoorDirectory directory;
    set_up(directory, plain_only);
    std::filesystem::remove(directory.file(row.role.file));
    support::make_special_file(row.kind, directory.file(row.role.file));

    // Past the deadline the door is killed, which shows as a signal.
    const support::Result result = support::run_piped(door_launch(directory, ::setsid), "", 1s);
    EXPECT_EQ(result.finish.signal, 0) << "hung, or died by a signal";
    EXPECT_EQ(result.finish.exit_code, 1);
    EXPECT_EQ(result.output, row.role.message);
}

INSTANTIATE_TEST_SUITE_P(KindsAndRoles, DoorSpecialFile, testing::ValuesIn(special_cases()),
                         support::case_name);

// /dev/stdin names the door's own standard input: a pipe here whose writer never goes away.
TEST(DoorSpecialCallerFile, DevStdinOnAnOpenPipeFailsWithinASecond) {
    DoorDirectory directory;
    set_up(directory, plain_only);
    support::Launch launch = door_launch(directory, input_held_open);
    launch.arguments = {"/dev/stdin"};
    const support::Result result = support::run_piped(launch, "", 1s);
    EXPECT_EQ(result.finish.signal, 0) << "hung, or died by a signal";
    EXPECT_EQ(result.finish.exit_code, 1);
    EXPECT_EQ(result.output, "\r\n\aError - Can't read /dev/stdin\r\n");
}

// ---------------------------------------------------------------------------------------------
// Control keys at the key waits

// The prompt has shown `frames` frames, the opening one included.
bool frames_shown(PtySession& session, std::size_t frames) {
    return session.read_until(
        [frames](const std::string& seen) { return count_of(seen, frame_end) >= frames; });
}

struct ControlKey {
    std::string name;
    std::string byte;
};

const ControlKey control_keys[] = {
    {"CtrlC", "\x03"}, {"CtrlBackslash", "\x1c"}, {"CtrlZ", "\x1a"},
    {"CtrlS", "\x13"}, {"CtrlD", "\x04"},
};

enum class KeyWait { prompt, pause };

struct ControlKeyCase {
    std::string name;
    KeyWait wait;
    std::string key;
};

std::vector<ControlKeyCase> control_key_cases() {
    std::vector<ControlKeyCase> cases;
    for (const ControlKey& key : control_keys) {
        cases.push_back({key.name + "AtKeyPrompt", KeyWait::prompt, key.byte});
        cases.push_back({key.name + "AtPause", KeyWait::pause, key.byte});
    }
    return cases;
}

class DoorControlKey : public testing::TestWithParam<ControlKeyCase> {};

TEST_P(DoorControlKey, EndsTheWaitLikeAnyKey) {
    const ControlKeyCase& row = GetParam();
    DoorDirectory directory;
    set_up(directory, row.wait == KeyWait::prompt ? plain_with_prompt : fancy_pause_and_prompt);
    const support::StartingMode started;
    PtySession session(door_launch(directory, [&started] { started.set_in_child(); }));

    std::string left_waiting;
    if (row.wait == KeyWait::prompt) {
        // A frame after the opening one: the prompt has looked for a key in key mode.
        ASSERT_TRUE(frames_shown(session, 2)) << session.output();
        session.send(row.key);
        left_waiting = row.key;
    } else {
        ASSERT_TRUE(support::key_mode_on(session.slave())) << session.output();
        ASSERT_EQ(count_of(session.output(), "\e[2J"), 0u) << "cleared before the pause";
        session.send(row.key);
        // The pause took the key and the display goes on: the prompt after the quote animates,
        // and no frozen output holds it back. An ordinary key ends that prompt.
        ASSERT_TRUE(frames_shown(session, 3)) << "no frames after the key: " << session.output();
        session.send("k");
        left_waiting = "k";
    }
    const std::optional<support::Finish> finish = session.wait(5s);
    ASSERT_TRUE(finish.has_value()) << "the door did not end: " << session.output();
    EXPECT_EQ(finish->signal, 0);
    EXPECT_EQ(finish->exit_code, 0);
    EXPECT_EQ(support::waiting_input(session.slave()), left_waiting);
    EXPECT_EQ(started.differences(session.slave()), "");
    // No core file or anything else left behind.
    EXPECT_EQ(directory.listing(), "CALLER.TXT VELMORA.0 VELMORA.INI");
}

INSTANTIATE_TEST_SUITE_P(KeysAndWaits, DoorControlKey, testing::ValuesIn(control_key_cases()),
                         support::case_name);

// ---------------------------------------------------------------------------------------------
// A line that is gone while the prompt's frames go out

struct ClosedLine {
    std::string name;
    bool output_pipe;  // standard output a pipe whose reader closes; else the terminal hangs up
};

class DoorClosedLine : public testing::TestWithParam<ClosedLine> {};

TEST_P(DoorClosedLine, EndsWithOneNotBySignal) {
    const ClosedLine& row = GetParam();
    DoorDirectory directory;
    set_up(directory, plain_with_prompt);
    int frames_out[2] = {-1, -1};
    if (row.output_pipe) {
        ASSERT_EQ(::pipe2(frames_out, O_CLOEXEC), 0);
    }
    const int writer = frames_out[1];
    // The keys never come and never end, so only the failing write can stop the prompt. The
    // door takes a hang-up's SIGHUP even when it was started with it ignored, so here the
    // terminal stays its standard output but stops being its controlling terminal: the hang-up
    // then sends no signal, and the write meets it. Giving the terminal up signals the child
    // itself once, before the door starts.
    const bool hung_up_terminal = !row.output_pipe;
    PtySession session(door_launch(directory, [writer, hung_up_terminal] {
        ::signal(SIGHUP, SIG_IGN);
        if (hung_up_terminal && ::ioctl(STDOUT_FILENO, TIOCNOTTY) != 0) ::_exit(125);
        input_held_open();
        if (writer >= 0) ::dup2(writer, STDOUT_FILENO);
    }));

    if (row.output_pipe) {
        ::close(writer);
        std::string seen;
        const auto end = std::chrono::steady_clock::now() + 10s;
        while (seen.find(frame_end) == seen.npos && std::chrono::steady_clock::now() < end) {
            pollfd from{frames_out[0], POLLIN, 0};
            char block[4096];
            if (::poll(&from, 1, 100) <= 0) continue;
            const ssize_t count = ::read(frames_out[0], block, sizeof block);
            if (count <= 0) break;
            seen.append(block, static_cast<std::size_t>(count));
        }
        ::close(frames_out[0]);
        ASSERT_NE(seen.find(frame_end), seen.npos) << "no frame came: " << seen;
    } else {
        ASSERT_TRUE(session.read_until_text(frame_end)) << session.output();
        session.hang_up();
    }

    const std::optional<support::Finish> finish = session.wait(1s);
    ASSERT_TRUE(finish.has_value()) << "the door went on writing into the closed line";
    EXPECT_EQ(finish->signal, 0);
    EXPECT_EQ(finish->exit_code, 1);
}

INSTANTIATE_TEST_SUITE_P(Lines, DoorClosedLine,
                         testing::Values(ClosedLine{"PipeReaderGone", true},
                                         ClosedLine{"TerminalHungUp", false}),
                         support::case_name);

}  // namespace
