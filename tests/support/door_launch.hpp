// SPDX-License-Identifier: MIT
#pragma once
// The built door, launched as the door tests launch it. Header-only: VELMORA_DOOR is each test
// program's own definition.

#include <chrono>
#include <csignal>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/support/process.hpp"

namespace support {

// The door in directory with arguments. A sanitizer report must not pass for the door's own exit
// codes, and a sanitizer build must tolerate the clock library preloaded ahead of its runtime.
inline Launch door_launch(const std::string& directory,
                          std::vector<std::string> arguments = {"CALLER.TXT"}) {
    Launch launch;
    launch.program = VELMORA_DOOR;
    launch.arguments = std::move(arguments);
    launch.directory = directory;
    launch.environment = {"ASAN_OPTIONS=verify_asan_link_order=0:exitcode=86",
                          "UBSAN_OPTIONS=exitcode=86"};
    return launch;
}

// For a run on pipes under a frozen clock. Without a controlling terminal Scroll Lock reads as
// off wherever the tests run, so two runs send the same bytes.
inline Launch frozen_door_launch(const std::string& directory, std::string frozen_clock,
                                std::vector<std::string> arguments = {"CALLER.TXT"},
                                std::function<void()> in_child = {}) {
    Launch launch = door_launch(directory, std::move(arguments));
    launch.frozen_clock = std::move(frozen_clock);
    launch.in_child = [extra = std::move(in_child)] {
        ::setsid();
        if (extra) extra();
    };
    return launch;
}

// The door run as most door tests run it: on pipes under a frozen clock, input on standard input,
// killed if it has not ended after 10 s.
inline Result run_frozen_door(const std::string& directory, std::string frozen_clock,
                              std::vector<std::string> arguments = {"CALLER.TXT"},
                              std::string_view input = {}, std::function<void()> in_child = {}) {
    return run_piped(frozen_door_launch(directory, std::move(frozen_clock), std::move(arguments),
                                        std::move(in_child)),
                     input, std::chrono::seconds(10));
}

// For a run on a pseudo-terminal or an open pipe. The test run's own signal dispositions (it
// ignores SIGPIPE) must not reach the door, which leaves an ignored interrupt or quit ignored, as
// a board's background job would want: it starts with the defaults, as a board starts it.
inline Launch door_launch_as_board(const std::string& directory,
                              std::vector<std::string> arguments = {"CALLER.TXT"},
                              std::function<void()> in_child = {}) {
    Launch launch = door_launch(directory, std::move(arguments));
    launch.in_child = [extra = std::move(in_child)] {
        for (int signal_number : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE})
            ::signal(signal_number, SIG_DFL);
        if (extra) extra();
    };
    return launch;
}

}  // namespace support
