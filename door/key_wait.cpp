// SPDX-License-Identifier: MIT
#include "door/key_wait.hpp"

#include <climits>

#include "platform/console.hpp"

namespace door {

std::int64_t idle_deadline(std::int32_t idle_seconds) {
    if (idle_seconds == 0) return INT64_MAX;
    return console::monotonic_ms() + std::int64_t{idle_seconds} * 1000;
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
