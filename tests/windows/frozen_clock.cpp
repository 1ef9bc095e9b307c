// SPDX-License-Identifier: MIT
// The clock of the tests' own door: stopped at the UTC moment VELMORA_FROZEN_CLOCK names
// ("YYYY-MM-DD hh:mm:ss"), with UTC as the local time, as the Linux tests freeze theirs with
// faketime and TZ=UTC. It takes the place of platform/clock_windows.cpp at link time in that door
// alone, so no shipped program can be reached through the variable.

#include <cstdio>
#include <cstdlib>

#include "platform/clock.hpp"

namespace wall_clock {
namespace {

std::time_t frozen() {
    static std::time_t moment = [] {
        const char* const setting = std::getenv("VELMORA_FROZEN_CLOCK");
        std::tm fields{};
        if (!setting || std::sscanf(setting, "%d-%d-%d %d:%d:%d", &fields.tm_year, &fields.tm_mon,
                                    &fields.tm_mday, &fields.tm_hour, &fields.tm_min,
                                    &fields.tm_sec) != 6) {
            std::fputs("frozen clock: VELMORA_FROZEN_CLOCK=\"YYYY-MM-DD hh:mm:ss\" is needed\n",
                       stderr);
            std::exit(125);
        }
        fields.tm_year -= 1900;
        fields.tm_mon -= 1;
        return ::_mkgmtime(&fields);
    }();
    return moment;
}

}  // namespace

std::time_t now() { return frozen(); }

Local local(std::time_t at) {
    Local local;
    ::gmtime_s(&local.fields, &at);
    local.utc_offset_seconds = 0;
    return local;
}

}  // namespace wall_clock
