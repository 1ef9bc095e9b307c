// SPDX-License-Identifier: MIT
// The calendar clock on Windows: the C runtime's time and local time (TZ, else the system's time
// zone). The tests' door links a frozen clock of its own in place of this file.

#include "platform/clock.hpp"

namespace wall_clock {

std::time_t now() { return std::time(nullptr); }

Local local(std::time_t at) {
    Local local;
    ::localtime_s(&local.fields, &at);
    // The local fields read as UTC give the moment shifted by the offset.
    std::tm shifted = local.fields;
    local.utc_offset_seconds = static_cast<long>(::_mkgmtime(&shifted) - at);
    return local;
}

}  // namespace wall_clock
