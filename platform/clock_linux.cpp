// SPDX-License-Identifier: MIT
// The calendar clock on Linux: CLOCK_REALTIME and the C library's time zone rules (TZ).

#include "platform/clock.hpp"

#include <time.h>

namespace wall_clock {

std::time_t now() {
    timespec moment{};
    ::clock_gettime(CLOCK_REALTIME, &moment);
    return moment.tv_sec;
}

Local local(std::time_t at) {
    Local local;
    ::localtime_r(&at, &local.fields);
    local.utc_offset_seconds = local.fields.tm_gmtoff;
    return local;
}

}  // namespace wall_clock
