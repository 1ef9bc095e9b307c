// SPDX-License-Identifier: MIT
#include "door/key_wait.hpp"

#include <algorithm>
#include <climits>

#include "platform/clock.hpp"
#include "platform/console.hpp"

namespace door {
namespace {

// The time of logoff on the monotonic clock; INT64_MAX without one.
std::int64_t logoff_ms = INT64_MAX;

}  // namespace

void end_waits_at(std::int64_t monotonic_ms) { logoff_ms = monotonic_ms; }

std::int64_t idle_deadline(std::int32_t idle_seconds) {
    if (idle_seconds == 0) return logoff_ms;
    return std::min(logoff_ms, monotonic_clock::now_ms() + std::int64_t{idle_seconds} * 1000);
}

std::int64_t start_idle_limit(std::int32_t idle_seconds) {
    // A caller who stopped reading before the wait began is idle already.
    const std::int64_t deadline =
        console::writes_given_up() ? monotonic_clock::now_ms() : idle_deadline(idle_seconds);
    // A caller who stops reading holds the node as surely as one who stops typing.
    console::give_up_writes_at(deadline);
    return deadline;
}

bool wait_for_key_or_idle_limit(std::int32_t idle_seconds) {
    const std::int64_t deadline = start_idle_limit(idle_seconds);
    for (;;) {
        if (deadline == INT64_MAX) return console::key_waiting(-1);
        const std::int64_t left = deadline - monotonic_clock::now_ms();
        if (left <= 0) return false;
        if (console::key_waiting(static_cast<int>(left < INT_MAX ? left : INT_MAX))) return true;
    }
}

}  // namespace door
