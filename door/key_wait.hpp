// SPDX-License-Identifier: MIT
#pragma once
// Waiting for the caller's key under the idle limit (--idle), so that a caller who walks away
// does not hold the node.

#include <cstdint>

namespace door {

// The monotonic time (monotonic_clock::now_ms) at which a wait for a key that starts now gives up
// under an idle limit of idle_seconds; INT64_MAX without a limit (0).
std::int64_t idle_deadline(std::int32_t idle_seconds);

// Starts the idle limit for what comes now: idle_deadline's moment, which the line's writes are
// given up at too (console::give_up_writes_at), so that a caller who stops reading is as idle as
// one who stops typing. The moment: now, when a write has already given up.
std::int64_t start_idle_limit(std::int32_t idle_seconds);

// Waits until a key is waiting, the caller is gone or the idle limit has passed. True unless the
// limit passed.
bool wait_for_key_or_idle_limit(std::int32_t idle_seconds);

}  // namespace door
