// SPDX-License-Identifier: MIT
// The monotonic clock on Windows: the tick count since the system started, which never wraps.
// A file apart from the calendar clock's, which the tests' door replaces with a frozen one.

#include <windows.h>

#include "platform/clock.hpp"

namespace monotonic_clock {

std::int64_t now_ms() { return static_cast<std::int64_t>(::GetTickCount64()); }

}  // namespace monotonic_clock
