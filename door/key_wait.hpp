// SPDX-License-Identifier: MIT
#pragma once
// Waiting for the caller's key under the idle limit (--idle), so that a caller who walks away
// does not hold the node.

#include <cstdint>

namespace door {

// The monotonic time (console::monotonic_ms) at which a wait for a key that starts now gives up
// under an idle limit of idle_seconds; INT64_MAX without a limit (0).
std::int64_t idle_deadline(std::int32_t idle_seconds);

// Waits until a key is waiting, the caller is gone or the idle limit has passed. True unless the
// limit passed.
bool wait_for_key_or_idle_limit(std::int32_t idle_seconds);

}  // namespace door
