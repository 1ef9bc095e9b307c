// SPDX-License-Identifier: MIT
// setup fed what an operator's slip or a broken system can give it: a VELMORA.INI that is not a
// file, keys typed ahead of the screen, Ctrl-C or SIGTERM at the menu, and a session that ends
// under it.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <ostream>
#include <pwd.h>
#include <termios.h>
#include <unistd.h>

#include "tests/setup/setup_run.hpp"
#include "tests/support/cases.hpp"
#include "tests/support/special_file.hpp"
#include "tests/support/starting_mode.hpp"

namespace setup_test {
namespace {

using namespace std::chrono_literals;
using support::PrintTo;

// ---------------------------------------------------------------------------------------------
// VELMORA.INI that is not a regular file

class SetupSpecialIni : public testing::TestWithParam<support::SpecialFileKind> {};

TEST_P(SetupSpecialIni, CannotOpenItWithinASecond) {
    support::DoorDirectory directory;
    support::make_special_file(GetParam().kind, directory.file("VELMORA.INI"));
    // Past the deadline setup is killed, which shows as a signal.
    const support::Result result = support::run_piped(setup_launch(directory), "q", 1s);
    EXPECT_EQ(result.finish.signal, 0) << "hung, or died by a signal";
    EXPECT_EQ(result.finish.exit_code, 1);
    EXPECT_EQ(result.output, "\r\n\r\nCan't open VELMORA.INI.\r\n");
}

INSTANTIATE_TEST_SUITE_P(Kinds, SetupSpecialIni, testing::ValuesIn(support::special_file_kinds()),
                         support::case_name);

// ---------------------------------------------------------------------------------------------
// Keys typed ahead of the number entry

struct TypeAhead {
    const char* name;
    std::string keys;   // sent in one write while setup waits for its first key
    std::string saved;  // VELMORA.INI after, from "1 0 1 0 5 1 3"
};

const TypeAhead type_aheads[] = {
    {"QuitAfterNumberOnItsLine", "7 12\nq", "1 0 1 0 5 1 12"},
    {"ToggleAndQuitOnTheNextLine", "7\n12\n1q", "0 0 1 0 5 1 12"},
};

class SetupTypeAhead : public testing::TestWithParam<TypeAhead> {};

TEST_P(SetupTypeAhead, KeysAfterTheNumbersLineReachTheMenu) {
    const TypeAhead& row = GetParam();
    support::DoorDirectory directory;
    directory.write("VELMORA.INI", sample_settings);
    SetupOnTerminal setup(directory);
    ASSERT_TRUE(setup.await_menu()) << setup.screen()->dump();
    setup.session().send(row.keys);
    const std::optional<support::Finish> finish = setup.session().wait(5s);
    ASSERT_TRUE(finish.has_value()) << "keys were lost; setup still waits:\n"
                                    << setup.screen()->dump();
    EXPECT_EQ(finish->signal, 0);
    EXPECT_EQ(finish->exit_code, 0);
    EXPECT_EQ(directory.read("VELMORA.INI"), row.saved);
    EXPECT_EQ(directory.listing(), "VELMORA.INI");
}

INSTANTIATE_TEST_SUITE_P(Keys, SetupTypeAhead, testing::ValuesIn(type_aheads),
                         support::case_name);

// ---------------------------------------------------------------------------------------------
// Leaving without saving: Ctrl-C, or SIGTERM

struct WayOut {
    const char* name;
    bool in_number_entry;  // Ctrl-C typed into the entry's line mode instead of at the menu
    int signal;            // sent to setup; 0: Ctrl-C typed
    int ends_by_signal;    // the signal that ends setup; 0: an exit status
    int exit_code;
};

const WayOut ways_out[] = {
    {"CtrlCAtMenu", false, 0, 0, 128 + SIGINT},
    {"CtrlCInNumberEntry", true, 0, 0, 128 + SIGINT},
    {"SigtermAtMenu", false, SIGTERM, SIGTERM, -1},
};

class SetupWayOut : public testing::TestWithParam<WayOut> {};

TEST_P(SetupWayOut, KeepsTheFileAndLeavesTheScreenAsItsEndDoes) {
    const WayOut& row = GetParam();
    // One value a line, which any save would rewrite onto one line.
    const std::string old_file = "5\n0\n1\n-1\n2\n0\n3\n";
    support::DoorDirectory directory;
    directory.write("VELMORA.INI", old_file);
    const support::StartingMode started;
    SetupOnTerminal setup(directory, [&started] {
        started.set_in_child();
        // The test run's own dispositions must not reach setup, which keeps ignored ones ignored.
        for (int signal_number : {SIGHUP, SIGINT, SIGQUIT, SIGTERM}) ::signal(signal_number, SIG_DFL);
    });
    ASSERT_TRUE(setup.await_menu()) << setup.screen()->dump();
    // A toggle first, so that leaving has something unsaved to drop.
    ASSERT_TRUE(setup.press("1")) << setup.screen()->dump();
    if (row.in_number_entry) {
        ASSERT_TRUE(setup.start_number_entry()) << setup.screen()->dump();
    }

    if (row.signal)
        ::kill(setup.session().pid(), row.signal);
    else
        setup.session().send("\x03");
    const std::optional<support::Finish> finish = setup.session().wait(5s);
    ASSERT_TRUE(finish.has_value()) << "setup did not end:\n" << setup.screen()->dump();
    EXPECT_EQ(finish->signal, row.ends_by_signal);
    if (!row.ends_by_signal) {
        EXPECT_EQ(finish->exit_code, row.exit_code);
    }

    EXPECT_EQ(directory.read("VELMORA.INI"), old_file);
    EXPECT_EQ(directory.listing(), "VELMORA.INI");
    // Attributes reset and the cursor at the start of row 23: a glyph written next lands there
    // in the terminal's default colours.
    int column = 0, row_number = 0;
    const support::Cell pen = pen_at_cursor(setup.output(), column, row_number);
    EXPECT_EQ(column, 1) << setup.screen()->dump();
    EXPECT_EQ(row_number, 23) << setup.screen()->dump();
    EXPECT_EQ(pen.foreground, 7);
    EXPECT_EQ(pen.background, 0);
    EXPECT_FALSE(pen.bold);
    EXPECT_EQ(started.differences(setup.session().slave()), "");
}

INSTANTIATE_TEST_SUITE_P(Ways, SetupWayOut, testing::ValuesIn(ways_out),
                         support::case_name);

// ---------------------------------------------------------------------------------------------
// A session that ends under setup

// The ways a sysop runs setup as the board's user, PROGRAM standing for setup. su runs the
// command in a session of its own, without a controlling terminal, from a shell; Ctrl-C ends su,
// which kills that shell and hands the terminal back to the sysop's. A killed su (SIGKILL) leaves
// that shell running, and dash forks setup rather than exec'ing it: nothing setup holds ends,
// only its shell's parent changes.
enum class Ending { ctrl_c, su_killed };

struct AsBoardUser {
    const char* name;
    std::vector<std::string> command;
    Ending ending = Ending::ctrl_c;
};

const AsBoardUser as_board_user[] = {
    {"SuShellRunsIt", {"/usr/bin/su", "nobody", "-s", "/bin/sh", "-c", "PROGRAM"}},
    {"SuShellExecsIt", {"/usr/bin/su", "nobody", "-s", "/bin/sh", "-c", "exec PROGRAM"}},
    {"Runuser", {"/usr/sbin/runuser", "-u", "nobody", "--", "PROGRAM"}},
    {"SuShellRunsItSuKilled",
     {"/usr/bin/su", "nobody", "-s", "/bin/sh", "-c", "PROGRAM"},
     Ending::su_killed},
    {"RunuserShellRunsItRunuserKilled",
     {"/usr/sbin/runuser", "nobody", "-s", "/bin/sh", "-c", "PROGRAM"},
     Ending::su_killed},
};

class SetupSessionEnds : public testing::TestWithParam<AsBoardUser> {};

TEST_P(SetupSessionEnds, WhenItsCommandEndsNothingIsSaved) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root runs a command as nobody without a password";
    if (!::getpwnam("nobody")) GTEST_SKIP() << "no user nobody to run setup as";
    std::vector<std::string> command = GetParam().command;
    if (::access(command[0].c_str(), X_OK) != 0) GTEST_SKIP() << "no " << command[0];
    const std::string old_file = "1 1 1 1 0 1 2";
    support::DoorDirectory directory;
    directory.write("VELMORA.INI", old_file);
    give_to_child_user(directory.path());
    give_to_child_user(directory.file("VELMORA.INI"));
    const SetupForChildUser reachable;
    std::string& program = command.back();
    program.replace(program.find("PROGRAM"), 7, reachable.program());
    support::Launch launch = setup_launch(directory, [] {
        for (int signal_number : {SIGHUP, SIGINT, SIGQUIT, SIGTERM}) ::signal(signal_number, SIG_DFL);
    });
    launch.program = command.front();
    launch.arguments.assign(command.begin() + 1, command.end());

    SetupOnTerminal setup(launch);
    ASSERT_TRUE(setup.await_menu()) << setup.screen()->dump();
    // A toggle the sysop then abandons.
    ASSERT_TRUE(setup.press("1")) << setup.screen()->dump();
    if (GetParam().ending == Ending::ctrl_c)
        setup.session().send("\x03");
    else
        ::kill(setup.session().pid(), SIGKILL);
    ASSERT_TRUE(setup.session().wait(10s).has_value()) << "did not end:\n" << setup.screen()->dump();
    std::vector<pid_t> left = reachable.running();
    // The key that saves, typed for the shell that has the terminal back: a setup left behind
    // would take it.
    setup.session().send("q");
    setup.session().read_for(300ms);
    // Under a killed su, setup itself finds its session gone, at that key or within a second.
    for (auto give_up = std::chrono::steady_clock::now() + 10s;
         GetParam().ending == Ending::su_killed && !(left = reachable.running()).empty() &&
         std::chrono::steady_clock::now() < give_up;)
        setup.session().read_for(100ms);

    for (pid_t process : reachable.running()) ::kill(process, SIGKILL);
    EXPECT_TRUE(left.empty()) << left.size() << " setup left running after the command ended";
    EXPECT_EQ(directory.read("VELMORA.INI"), old_file);
    EXPECT_EQ(directory.listing(), "VELMORA.INI");
}

INSTANTIATE_TEST_SUITE_P(Commands, SetupSessionEnds, testing::ValuesIn(as_board_user),
                         support::case_name);

}  // namespace
}  // namespace setup_test
