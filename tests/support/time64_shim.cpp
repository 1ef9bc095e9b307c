// SPDX-License-Identifier: MIT
// Preloaded beside the clock library into the programs under test on a 32-bit system, whose
// programs are built with a 64-bit time_t and so read the clock through the C library's 64-bit
// calls, which that system's clock library does not stop. This stops CLOCK_REALTIME at FAKETIME
// ("YYYY-MM-DD hh:mm:ss", read as UTC: the tests run with TZ=UTC) as the library does for the
// 32-bit calls; every other clock runs on.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <dlfcn.h>

namespace {

// Days from 1970-01-01 to year-month-day of the proleptic Gregorian calendar.
std::int64_t days_from_civil(std::int64_t year, int month, int day) {
    year -= month <= 2;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const std::int64_t year_of_era = year - era * 400;
    const std::int64_t day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const std::int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
    return era * 146097 + day_of_era - 719468;
}

// The frozen second, when FAKETIME names one.
bool frozen_second(std::int64_t& second) {
    const char* const text = std::getenv("FAKETIME");
    int year, month, day, hour, minute, seconds;
    if (!text || std::sscanf(text, "%d-%d-%d %d:%d:%d", &year, &month, &day, &hour, &minute,
                             &seconds) != 6)
        return false;
    second = days_from_civil(year, month, day) * 86400 + hour * 3600 + minute * 60 + seconds;
    return true;
}

}  // namespace

extern "C" int __clock_gettime64(clockid_t clock, timespec* moment) {
    std::int64_t second = 0;
    if (clock == CLOCK_REALTIME && frozen_second(second)) {
        moment->tv_sec = static_cast<std::time_t>(second);
        moment->tv_nsec = 0;
        return 0;
    }
    using Call = int (*)(clockid_t, timespec*);
    static const Call next = reinterpret_cast<Call>(::dlsym(RTLD_NEXT, "__clock_gettime64"));
    return next(clock, moment);
}

extern "C" std::time_t __time64(std::time_t* out) {
    timespec moment{};
    if (__clock_gettime64(CLOCK_REALTIME, &moment) != 0) return -1;
    if (out) *out = moment.tv_sec;
    return moment.tv_sec;
}
