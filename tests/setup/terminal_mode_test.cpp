// SPDX-License-Identifier: MIT
// The terminal mode after setup ends, whichever way it ends, is the mode it started in.

#include <gtest/gtest.h>

#include <csignal>
#include <ostream>
#include <sys/resource.h>
#include <termios.h>

#include "tests/setup/setup_run.hpp"
#include "tests/support/cases.hpp"
#include "tests/support/starting_mode.hpp"

namespace setup_test {
namespace {

using support::PrintTo;

struct Ending {
    const char* name;
    bool in_number_entry;  // end while the number entry's line mode is on
    std::string key;       // sent to end it; empty: by signal
    int signal;            // the signal sent, and the one expected to end setup
    bool save_fails;
    int exit_code;
};

// Failure messages name the case rather than dump its bytes.
const Ending endings[] = {
    {"QuitKey", false, "q", 0, false, 0},
    {"SetupFailedSave", false, "q", 0, true, 1},
    {"SigtermAtMenu", false, "", SIGTERM, false, -1},
    {"SighupAtMenu", false, "", SIGHUP, false, -1},
    {"SigintAtMenu", false, "", SIGINT, false, 128 + SIGINT},
    {"SigtermInNumberEntry", true, "", SIGTERM, false, -1},
};

class SetupTerminalMode : public testing::TestWithParam<Ending> {};

TEST_P(SetupTerminalMode, IsPutBack) {
    const Ending& ending = GetParam();
    support::DoorDirectory directory;
    directory.write("VELMORA.INI", sample_settings);
    const support::StartingMode started;
    const bool save_fails = ending.save_fails;
    SetupOnTerminal setup(directory, [&started, save_fails] {
        started.set_in_child();
        // setup leaves a signal alone that it was started with ignored (as a background job
        // gets SIGINT), so the test run's own dispositions must not reach it.
        for (int signal_number : {SIGHUP, SIGINT, SIGTERM}) ::signal(signal_number, SIG_DFL);
        if (save_fails) {
            const rlimit no_bytes{0, 0};
            ::setrlimit(RLIMIT_FSIZE, &no_bytes);
            ::signal(SIGXFSZ, SIG_IGN);
        }
    });
    ASSERT_TRUE(setup.await_menu()) << setup.screen()->dump();
    ASSERT_EQ(setup.mode().c_lflag & ICANON, 0u) << "not in key mode while waiting";
    if (ending.in_number_entry) {
        ASSERT_TRUE(setup.start_number_entry());
    }

    std::optional<support::Finish> finish;
    if (ending.signal != 0) {
        ::kill(setup.session().pid(), ending.signal);
        finish = setup.session().wait();
    } else {
        finish = setup.finish_with(ending.key);
    }
    ASSERT_TRUE(finish.has_value()) << setup.screen()->dump();
    // Interrupt is the operator's way out: it ends setup with a status, not by the signal.
    const bool ends_by_signal = ending.signal != 0 && ending.signal != SIGINT;
    EXPECT_EQ(finish->signal, ends_by_signal ? ending.signal : 0);
    if (!ends_by_signal) {
        EXPECT_EQ(finish->exit_code, ending.exit_code);
    }

    EXPECT_EQ(started.differences(setup.session().slave()), "");
}

INSTANTIATE_TEST_SUITE_P(Endings, SetupTerminalMode, testing::ValuesIn(endings),
                         support::case_name);

}  // namespace
}  // namespace setup_test
