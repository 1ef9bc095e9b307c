// SPDX-License-Identifier: MIT
#pragma once
// The animated "[ hit a key ]" prompt that ends a display.

#include <cstdint>

namespace door {

// Draws the prompt and cycles its frames until a key is waiting, the caller is gone or
// idle_seconds have passed (0: no limit), then leaves its row empty with the attributes reset.
// The key is not read. True unless the idle limit passed.
bool wait_key_animated(std::int32_t idle_seconds);

}  // namespace door
