// SPDX-License-Identifier: MIT
// The monotonic clock on Linux. A file apart from the calendar clock's, which the tests' door
// replaces with a frozen one: deadlines keep the real time there too.

#include <time.h>

#include "platform/clock.hpp"

namespace monotonic_clock {

std::int64_t now_ms() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return std::int64_t{now.tv_sec} * 1000 + now.tv_nsec / 1000000;
}

}  // namespace monotonic_clock
