// SPDX-License-Identifier: MIT
// The fatal signals on Windows: the console control events, which end the program the way a
// signal would on Linux once the list has run.

#include "platform/fatal_signals.hpp"

#include <windows.h>

namespace fatal_signals {
namespace {

// Runs the list and ends the program. It runs on a thread of its own.
BOOL WINAPI on_control_event(DWORD event) {
    undo_all();
    // The exit statuses of the matching signals: interrupt, quit, hang-up.
    switch (event) {
    case CTRL_C_EVENT:
        ::ExitProcess(128 + 2);
    case CTRL_BREAK_EVENT:
        ::ExitProcess(128 + 3);
    default:
        ::ExitProcess(128 + 1);
    }
}

}  // namespace

// A console process started with Ctrl-C disabled gets no event for it, which keeps it ignored;
// the close, log-off and shut-down events always come.
void take_over(bool) { ::SetConsoleCtrlHandler(on_control_event, TRUE); }

}  // namespace fatal_signals
