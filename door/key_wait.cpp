// SPDX-License-Identifier: MIT
#include "door/key_wait.hpp"

#include <algorithm>
#include <climits>

#include "platform/console.hpp"

namespace door {
namespace {

// The time of logoff on the monotonic clock; INT64_MAX without one.
std::int64_t logoff_ms = INT64_MAX;

}  // namespace

void end_waits_at(std::int64_t monotonic_ms) { logoff_ms = monotonic_ms; }

std::int64_t idle_deadline(std::int32_t idle_seconds) {
    if (idle_seconds == 0) return logoff_ms;
    return std::min(logoff_ms, console::monotonic_ms() + std::int64_t{idle_seconds} * 1000);
}

bool wait_for_key_or_idle_limit(std::int32_t idle_seconds) {
    const std::int64_t deadline = idle_deadline(idle_seconds);
    for (;;) {
        if (deadline == INT64_MAX) return console::key_waiting(-1);
        const std::int64_t left = deadline - console::monotonic_ms();
        if (left <= 0) return false;
        if (console::key_waiting(static_cast<int>(left < INT_MAX ? left : INT_MAX))) return true;
    }
}

}  // namespace door
