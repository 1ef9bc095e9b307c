// SPDX-License-Identifier: MIT
// The calendar clock on Linux: CLOCK_REALTIME and the C library's time zone rules (TZ).

#include "platform/clock.hpp"

#include <time.h>

namespace wall_clock {

// A 32-bit time_t would end in 2038; the build asks for 64 bits on every system.
static_assert(sizeof(std::time_t) >= 8, "time_t must have 64 bits (_TIME_BITS=64)");

// clock_gettime rather than time(2): one C library function fewer to bind at every start. Should
// it fail, time(2) is the C library's other way to the same clock.
std::time_t now() {
    timespec moment{};
    if (::clock_gettime(CLOCK_REALTIME, &moment) != 0) return std::time(nullptr);
    return moment.tv_sec;
}

// A moment the time zone rules cannot place is shown as UTC rather than as zeros.
Local local(std::time_t at) {
    Local local;
    if (!::localtime_r(&at, &local.fields)) {
        local.fields = {};
        ::gmtime_r(&at, &local.fields);
    }
    local.utc_offset_seconds = local.fields.tm_gmtoff;
    return local;
}

}  // namespace wall_clock
