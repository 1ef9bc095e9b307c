// The calendar clock on Linux: time(2) and the C library's time zone rules (TZ).

#include "platform/clock.hpp"

namespace wall_clock {

std::time_t now() { return std::time(nullptr); }

Local local(std::time_t at) {
    Local local;
    ::localtime_r(&at, &local.fields);
    local.utc_offset_seconds = local.fields.tm_gmtoff;
    return local;
}

}  // namespace wall_clock
