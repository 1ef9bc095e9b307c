// SPDX-License-Identifier: MIT
#include "door/time_date.hpp"

#include "platform/clock.hpp"

namespace door {
namespace {

void put_field(char* into, int value, char separator) {
    into[0] = static_cast<char>('0' + value / 10 % 10);
    into[1] = static_cast<char>('0' + value % 10);
    if (separator) into[2] = separator;
}

}  // namespace

ClockTexts clock_texts(const std::tm& local) {
    ClockTexts texts{};
    put_field(texts.time, local.tm_hour, ':');
    put_field(texts.time + 3, local.tm_min, ':');
    put_field(texts.time + 6, local.tm_sec, 0);
    put_field(texts.date, local.tm_mon + 1, '/');
    put_field(texts.date + 3, local.tm_mday, '/');
    put_field(texts.date + 6, local.tm_year, 0);
    return texts;
}

ClockTexts clock_texts_now() { return clock_texts(wall_clock::local(wall_clock::now()).fields); }

}  // namespace door
