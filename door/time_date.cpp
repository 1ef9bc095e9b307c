// SPDX-License-Identifier: MIT
#include "door/time_date.hpp"

#include "common/cp437.hpp"
#include "common/output.hpp"
#include "common/screen_layout.hpp"
#include "common/terminal.hpp"
#include "platform/clock.hpp"

using namespace cp437::literals;

namespace door {
namespace {

// The rows of the boxed panel, which joins the bottom border of the caller box.
constexpr auto fancy_top = u8"\e[0;1;30m├"_cp437 + cp437::repeat<30>(u8"─"_cp437) + u8"┬"_cp437;
constexpr auto fancy_middle = u8"│ \e[0;32mTime\e[11CDate\e[10C\e[1;30m│\n"_cp437;
constexpr auto fancy_bottom = u8"└"_cp437 + cp437::repeat<30>(u8"─"_cp437) + u8"┘\n"_cp437;

// The two framed lines of the plain panel, before and after the time and the date.
constexpr auto plain_time_before = u8"\n\e[0;31m┌─\e[1;32mtime\e[0;31m──\e[1;34m"_cp437;
constexpr auto plain_time_after = u8"\e[0;31m─┐\n"_cp437;
constexpr auto plain_date_before = u8"└─\e[1;32mdate\e[0;31m──\e[1;34m"_cp437;
constexpr auto plain_date_after = u8"\e[0;31m─┘\e[0m\n"_cp437;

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

void show_time_date(const Logon& logon) {
    // Date and time come from one reading of the clock, so they can't straddle midnight.
    const ClockTexts texts = clock_texts(wall_clock::local(wall_clock::now()).fields);

    if (logon.settings.fancy) {
        namespace rows = screen_layout::fancy;
        const std::int16_t n = logon.line_feeds;
        terminal::goto_xy(1, rows::panel_top_row(n));
        output::print(fancy_top);
        terminal::goto_xy(1, rows::panel_middle_row(n));
        output::print(fancy_middle);
        output::print(fancy_bottom);  // on panel_bottom_row, after the middle row's line feed
        terminal::goto_xy(8, rows::panel_middle_row(n));
        output::print({"\e[0;1;34m", texts.time});
        terminal::goto_xy(23, rows::panel_middle_row(n));
        output::print({"\e[0;1;34m", texts.date});
    } else {
        output::print({plain_time_before, texts.time, plain_time_after});
        output::print({plain_date_before, texts.date, plain_date_after});
    }
}

}  // namespace door
