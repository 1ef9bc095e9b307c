// SPDX-License-Identifier: MIT
#pragma once
// Waiting for the caller's key under the idle limit (--idle), so that a caller who walks away
// does not hold the node, and never past the moment the board logs the caller off.

#include <cstdint>

namespace door {

// From now on no wait lasts past monotonic_ms (monotonic_clock::now_ms), whatever the idle
// limit: the board's time of logoff.
void end_waits_at(std::int64_t monotonic_ms);

// The monotonic time (monotonic_clock::now_ms) at which a wait for a key that starts now gives up
// under an idle limit of idle_seconds, or at the time of logoff when that comes first; INT64_MAX
// without either (an idle limit of 0 and no time of logoff).
std::int64_t idle_deadline(std::int32_t idle_seconds);

// Starts the idle limit for what comes now: idle_deadline's moment, which the line's writes are
// given up at too (console::give_up_writes_at), so that a caller who stops reading is as idle as
// one who stops typing. The moment: now, when a write has already given up.
std::int64_t start_idle_limit(std::int32_t idle_seconds);

// Waits until a key is waiting, the caller is gone or the deadline has passed. True unless the
// deadline passed.
bool wait_for_key_or_idle_limit(std::int32_t idle_seconds);

}  // namespace door
