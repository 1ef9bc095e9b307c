// SPDX-License-Identifier: MIT
#pragma once
// The two clocks: the calendar clock (seconds for seeding the quote generator, the local date and
// time of day for what the caller sees and for the failure log's stamps) and the monotonic clock
// for deadlines. One implementation file per platform.

#include <cstdint>
#include <ctime>

namespace wall_clock {

// Seconds since 1970-01-01 00:00 UTC, as time(2) counts them.
std::time_t now();

// A moment as the local clock shows it.
struct Local {
    std::tm fields{};              // the local date and time of day, as localtime_r fills it
    long utc_offset_seconds = 0;   // how far the local time is ahead of UTC
};

// The local date and time at `at`.
Local local(std::time_t at);

}  // namespace wall_clock

namespace monotonic_clock {

// Milliseconds on a clock that only moves forward, for deadlines.
std::int64_t now_ms();

}  // namespace monotonic_clock
