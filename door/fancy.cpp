// SPDX-License-Identifier: MIT
#include "common/cp437.hpp"
#include "common/output.hpp"
#include "common/screen_layout.hpp"
#include "common/terminal.hpp"
#include "common/version.hpp"
#include "door/displays.hpp"
#include "door/key_prompt.hpp"
#include "door/key_wait.hpp"
#include "door/shift.hpp"
#include "door/time_date.hpp"
#include "platform/console.hpp"

using namespace cp437::literals;
using cp437::repeat;

namespace door {
namespace {

// The boxes, one piece per line. Their second and third rows come through the terminal's
// automatic wrap after column 80, and the interior moves assume a 78-column box interior.

constexpr auto title_first_row =
    u8"\e[0;1;30m┌"_cp437 +
    repeat<78>(u8"─"_cp437) +
    u8"┐"_cp437;
constexpr auto title_second_and_third_rows =
    u8"\e[0;1;30m│  \e[0;36m"_cp437 +
    u8"Velmo"_cp437 +
    u8"\e[1;34m"_cp437 +
    u8"r"_cp437 +
    u8"\e[0;36m"_cp437 +
    u8"a"_cp437 +
    u8" \e[32mv\e[1;33m4\e[0;32m.\e[1;33m0\e[49C\e[0;36mby     \e[1m"_cp437 +
    u8"T"_cp437 +
    u8"\e[0;36m"_cp437 +
    u8"arvik"_cp437 +
    u8"  \e[1;30m│└"_cp437 +                       // "└" starts row 3 after the wrap
    repeat<78>(u8"─"_cp437) +
    u8"┘\e[0m"_cp437;
constexpr auto caller_box =
    u8"\e[0;1;30m┌"_cp437 +
    repeat<78>(u8"─"_cp437) +
    u8"┐│\e[78C│└"_cp437 +                         // the middle row's interior is left alone
    repeat<78>(u8"─"_cp437) +
    u8"┘\e[0m"_cp437;

static_assert(title_first_row.size == 89);
static_assert(title_second_and_third_rows.size == 201);
static_assert(caller_box.size == 180);
// The title box spells the version letter by letter, each in its own colour.
static_assert(velmora_version == "4.0", "draw the new version into the title box");

// The time and date panel, boxed: its top row joins the bottom border of the caller box.
constexpr auto panel_top = u8"\e[0;1;30m├"_cp437 + repeat<30>(u8"─"_cp437) + u8"┬"_cp437;
constexpr auto panel_middle = u8"│ \e[0;32mTime\e[11CDate\e[10C\e[1;30m│\n"_cp437;
constexpr auto panel_bottom = u8"└"_cp437 + repeat<30>(u8"─"_cp437) + u8"┘\n"_cp437;

// Draws the panel at the rows that follow from the quote's line feeds.
void show_time_date(std::int16_t n) {
    namespace rows = screen_layout::fancy;
    const ClockTexts texts = clock_texts_now();
    terminal::goto_xy(1, rows::panel_top_row(n));
    output::print(panel_top);
    terminal::goto_xy(1, rows::panel_middle_row(n));
    output::print(panel_middle);
    output::print(panel_bottom);  // on panel_bottom_row, after the middle row's line feed
    terminal::goto_xy(8, rows::panel_middle_row(n));
    output::print({"\e[0;1;34m", texts.time});
    terminal::goto_xy(23, rows::panel_middle_row(n));
    output::print({"\e[0;1;34m", texts.date});
}

// Shows the product name and waits for one key, which it takes; when the idle limit passes
// first, the display goes on without one. True unless the idle limit passed.
bool pause_for_key(const Logon& logon) {
    print_shifted("Velmora", product_scheme);
    print_shifted(logon.cues.scroll_lock_off ? "   Press [any key] to continue."
                                             : "   Press any key to continue.",
                  long_name_scheme);
    terminal::reset_attributes();
    console::enter_key_mode(console::ControlKeys::are_keys);
    const bool key_or_gone = wait_for_key_or_idle_limit(logon.arguments.idle_seconds);
    if (key_or_gone) console::read_key();
    console::leave_key_mode();
    return key_or_gone;
}

}  // namespace

DisplayEnd show_fancy(const Logon& logon) {
    namespace rows = screen_layout::fancy;
    const DisplayOptions& settings = logon.settings;
    const std::int16_t n = logon.line_feeds;
    bool key_or_no_wait = true;  // the last wait's outcome
    if (settings.pause_before) key_or_no_wait = pause_for_key(logon);
    terminal::clear_screen();
    terminal::goto_xy(1, rows::title_row);
    output::print(title_first_row);
    terminal::goto_xy(1, rows::title_row + 1);
    output::print(title_second_and_third_rows);
    // A move that the next one undoes at once, here and after the quote: kept, as every byte of
    // the display is.
    terminal::goto_xy(1, rows::title_row + 2);
    terminal::goto_xy(1, rows::caller_box_row(n));
    output::print(caller_box);
    terminal::goto_xy(3, rows::caller_text_row(n));
    output::print({logon.cues.odd_hour ? "\e[33m" : "\e[0;36m", "Your quote for this logon, ",
                   logon.caller_name, "."});
    if (settings.time_date) show_time_date(n);
    terminal::goto_xy(1, rows::quote_row);
    if (settings.color_shift)
        print_shifted(logon.quote, logon.cues.short_name ? short_name_scheme : long_name_scheme);
    else
        output::print({"\e[0;1m", logon.quote});
    terminal::goto_xy(1, rows::after_quote_row(n));
    terminal::reset_attributes();
    terminal::goto_xy(1, rows::end_row(n));
    if (settings.pause_after) key_or_no_wait = wait_key_animated(logon.arguments.idle_seconds);
    terminal::reset_attributes();
    output::print("\n");
    return key_or_no_wait ? DisplayEnd::finished : DisplayEnd::idle_limit;
}

}  // namespace door
