// SPDX-License-Identifier: MIT
#pragma once
// The signals that end a program and that the platform cleans up after, in one list: their
// handlers run fatal_signals' steps (the terminal mode put back, the temporary files removed)
// before they take effect, and files hold them back while a temporary name is made or moved.

#include <csignal>

namespace signals {

inline constexpr int fatal[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM};

}  // namespace signals
