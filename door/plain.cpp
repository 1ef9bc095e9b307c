// SPDX-License-Identifier: MIT
#include <string_view>

#include "common/cp437.hpp"
#include "common/output.hpp"
#include "common/terminal.hpp"
#include "common/version.hpp"
#include "door/displays.hpp"
#include "door/key_prompt.hpp"
#include "door/random.hpp"
#include "door/shift.hpp"
#include "door/time_date.hpp"

using namespace cp437::literals;
using cp437::blanks;
using cp437::repeat;

namespace door {
namespace {

// The banners, one piece per line in output order. Rows of 80 columns continue on the next row
// through the terminal's automatic wrap; banners 0 and 1 go back up to fill column 80 of their
// text row after its line feed.

constexpr auto banner0_first =
    u8"\e[0;1m"_cp437 +
    repeat<80>(u8"─"_cp437) +                      // row 1, bold white
    u8"\e[44m "_cp437 +                            // row 2 on blue from here
    u8"Velmo"_cp437 +
    u8"\e[36m"_cp437 +
    u8"r"_cp437 +
    u8"\e[37m"_cp437 +
    u8"a"_cp437 +
    u8" \e[31mv\e[0;31;44m4\e[1m.\e[0;31;44m0"_cp437 +
    blanks<52>() +
    u8"\e[36mby \e[1;34m"_cp437 +
    u8"T"_cp437 +
    u8"\e[36m"_cp437 +
    u8"arvik"_cp437 +
    blanks<5>() +
    u8"\e[40m\n"_cp437;
constexpr auto banner0_second =
    u8"\e[A\e[79C\e[44m \e[37;40m"_cp437 +         // column 80 of row 2
    repeat<80>(u8"─"_cp437) +                      // row 3
    u8"\e[0m\n"_cp437;

constexpr auto banner1_first =
    u8"\e[0;35m"_cp437 +
    repeat<80>(u8"═"_cp437) +                      // row 1, magenta
    u8"\e[41m \e[1;33m"_cp437 +                    // row 2 on red from here
    u8"Velmo"_cp437 +
    u8"\e[0;34;41m"_cp437 +
    u8"r"_cp437 +
    u8"\e[1;33m"_cp437 +
    u8"a"_cp437 +
    u8" \e[32mv\e[0;32;41m4\e[1m.\e[0;32;41m0"_cp437 +
    blanks<52>() +
    u8"\e[1;36mby \e[34m"_cp437 +
    u8"T"_cp437 +
    u8"\e[0;36;41m"_cp437 +
    u8"arvik"_cp437 +
    blanks<5>() +
    u8"\e[40m\n"_cp437;
constexpr auto banner1_second =
    u8"\e[A\e[79C\e[41m \e[35;40m"_cp437 +         // column 80 of row 2
    repeat<80>(u8"═"_cp437) +                      // row 3
    u8"\e[0m\n"_cp437;

constexpr auto banner2_first =
    u8"\e[2C\e[0;1;34m┌─┐\e[5C\e[31m"_cp437 +
    repeat<47>(u8"─"_cp437) +
    u8"\e[37m─\e[31m───\e[37m─\e[31m─\e[37m───┐\n"_cp437;
constexpr auto banner2_second =
    u8" \e[34m┌┘┌┘  \e[46m   \e[0;34;46m"_cp437 +  // on cyan from here
    u8"Velmo"_cp437 +
    u8"\e[1;33m"_cp437 +
    u8"r"_cp437 +
    u8"\e[0;34;46m"_cp437 +
    u8"a"_cp437 +
    u8" \e[1mv\e[0;34;46m4\e[1m.\e[0;34;46m0"_cp437 +
    blanks<22>() +
    u8"\e[1;37mby \e[32m"_cp437 +
    u8"T"_cp437 +
    u8"\e[37m"_cp437 +
    u8"arvik"_cp437 +
    blanks<5>() +
    u8"   \e[2C\e[40m───┤\n"_cp437;
constexpr auto banner2_third =
    u8" \e[34m└─┴─┘  \e[31m"_cp437 +
    repeat<47>(u8"─"_cp437) +
    u8"\e[37m─\e[31m─\e[37m─\e[31m───\e[37m─────┘\e[0m\n"_cp437;

constexpr auto banner3_first =
    u8"\e[0;34m┌┐└┘┌┐└┘┌┐└┘┌┐└┘  \e[36m"_cp437 +
    u8"zem"_cp437 +
    u8"\e[1m94  \e[37m┌┐└ ┘┐┌└└┐┌┘\n"_cp437;
constexpr auto banner3_second =
    u8"\e[0;34m┘└┐┌┘└┐ ┌┘└┐┌┘└┐ \e[32m"_cp437 +
    u8"Velmo"_cp437 +
    u8"\e[1m"_cp437 +
    u8"r"_cp437 +
    u8"\e[0;32m"_cp437 +
    u8"a"_cp437 +
    u8"  \e[1;37m┐┌└┘┌┐└┘┌└┐┘\n"_cp437;
constexpr auto banner3_third =
    u8"\e[0;34m─┘└─┘└─┘└─┘└─┘└─┘└  \e[35mver\e[1m4 \e[37m┘└┘┌┘┐┌ ┘┌┐└\e[0m\n"_cp437;

constexpr auto banner4 =
    u8"\e[0;1;30m┌"_cp437 +
    repeat<8>(u8"\e[33m─\e[30m─"_cp437) +
    u8"\e[33m┐ \e[37m"_cp437 +
    u8"Velmo"_cp437 +
    u8"\e[34m"_cp437 +
    u8"r"_cp437 +
    u8"\e[37m"_cp437 +
    u8"a"_cp437 +
    u8" \e[34mv\e[37m4\e[34m.\e[37m0 \e[33m┌"_cp437 +
    repeat<45>(u8"═"_cp437) +
    u8"\e[30m─┐└─"_cp437 +                         // "└─" begins row 2 after the wrap
    repeat<7>(u8"\e[33m─\e[30m─"_cp437) +
    u8"\e[33m─\e[30m┘  \e[36m"_cp437 +
    u8"T"_cp437 +
    u8"\e[0;36m"_cp437 +
    u8"arvik"_cp437 +
    blanks<5>() +
    u8" \e[1;30m└"_cp437 +
    repeat<46>(u8"═"_cp437) +
    u8"┘\e[0m\n"_cp437;

static_assert(banner0_first.size == 232 && banner0_second.size == 107);
static_assert(banner1_first.size == 252 && banner1_second.size == 107);
static_assert(banner2_first.size == 108 && banner2_second.size == 157 && banner2_third.size == 107);
static_assert(banner3_first.size == 59 && banner3_second.size == 69 && banner3_third.size == 63);
static_assert(banner4.size == 403);
// The banners spell the version letter by letter, each in its own colour.
static_assert(velmora_version == "4.0", "draw the new version into the banners");

// The time and date panel: two framed lines in the text flow, before and after the time and the
// date. Its first line feed ends the line in progress.
constexpr auto panel_time_before = u8"\n\e[0;31m┌─\e[1;32mtime\e[0;31m──\e[1;34m"_cp437;
constexpr auto panel_time_after = u8"\e[0;31m─┐\n"_cp437;
constexpr auto panel_date_before = u8"└─\e[1;32mdate\e[0;31m──\e[1;34m"_cp437;
constexpr auto panel_date_after = u8"\e[0;31m─┘\e[0m\n"_cp437;

void show_time_date() {
    const ClockTexts texts = clock_texts_now();
    output::print({panel_time_before, texts.time, panel_time_after});
    output::print({panel_date_before, texts.date, panel_date_after});
}

// The strings of each banner, printed in order; banner 4 stands for two of the six draws.
struct Banner {
    std::string_view strings[3];
};
constexpr Banner banners[] = {
    {{banner0_first, banner0_second}},
    {{banner1_first, banner1_second}},
    {{banner2_first, banner2_second, banner2_third}},
    {{banner3_first, banner3_second, banner3_third}},
    {{banner4}},
    {{banner4}},
};
constexpr int banner_count = sizeof banners / sizeof banners[0];

}  // namespace

DisplayEnd show_plain(const Logon& logon) {
    // Seeded again, within a second as choose_quote's seeding: then the banner follows from the
    // same first draw as the data file.
    generator::seed_from_clock();
    const Banner& banner = banners[generator::rand() % banner_count];
    if (logon.settings.clear_before) {
        terminal::clear_screen();
        // The banner starts at the top left: a clear leaves the cursor where it was on most
        // terminals but a PC's.
        terminal::home_cursor();
    }
    for (std::string_view string : banner.strings)
        if (!string.empty()) output::print(string);
    return print_quote_block(logon);
}

DisplayEnd print_quote_block(const Logon& logon) {
    const DisplayOptions& settings = logon.settings;
    output::print({logon.cues.odd_hour ? "\n\e[33m" : "\n\e[0;36m", logon.caller_name,
                   "'s quote for this logon is, \n"});
    if (settings.color_shift)
        print_shifted(logon.quote, logon.cues.short_name ? short_name_scheme : long_name_scheme);
    else
        output::print({"\e[0;36m", logon.quote});
    if (settings.time_date) show_time_date();
    bool key_or_no_wait = true;
    if (settings.pause_after) key_or_no_wait = wait_key_animated(logon.arguments.idle_seconds);
    terminal::reset_attributes();
    return key_or_no_wait ? DisplayEnd::finished : DisplayEnd::idle_limit;
}

}  // namespace door
