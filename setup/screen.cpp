// SPDX-License-Identifier: MIT
#include "setup/screen.hpp"

#include "common/settings.hpp"
#include "common/cp437.hpp"
#include "common/output.hpp"
#include "text/decimal.hpp"
#include "common/terminal.hpp"
#include "platform/console.hpp"
#include "platform/session.hpp"
#include "setup/typed_number.hpp"

namespace {

using namespace cp437::literals;
using cp437::repeat;

// Rows 1 to 3: the cleared screen and the title box. Bold from here on stays on down to the
// status bar, so row 5, the table and the shadow are bright.
constexpr auto title_box =
    u8"\e[40m\e[2J"_cp437 +                         // clear_screen, as the start of this string
    u8"\e[H"_cp437 +                                // home_cursor: only a PC's clear homes it
    u8"\e[0;1;30m┌"_cp437 +
    repeat<78>(u8"─"_cp437) +
    u8"┐"_cp437 +
    u8"\e[2;1H│ "_cp437 +
    u8"\e[34mVelmo"_cp437 +
    u8"\e[0;36mr"_cp437 +
    u8"\e[1;34ma"_cp437 +
    u8"\e[56C"_cp437 +                               // to column 66
    u8"\e[0;31mC"_cp437 +
    u8"\e[1monfiguration "_cp437 +
    u8"\e[30m│"_cp437 +
    u8"\e[3;1H└"_cp437 +
    repeat<78>(u8"─"_cp437) +
    u8"┘"_cp437 +
    u8"\e[4;1H\n"_cp437;
static_assert(title_box.size == 264);

constexpr auto toggle_hint = u8"\e[23C\e[36mPress Corresponding # to Toggle\n"_cp437;

// The table spans columns 8 to 73: key cell 9-12, label cell 14-64, value cell 66-72.
constexpr auto table_top =
    u8"\e[7C\e[33m┌"_cp437 + repeat<4>(u8"─"_cp437) + u8"┬"_cp437 + repeat<51>(u8"─"_cp437) +
    u8"┬"_cp437 + repeat<7>(u8"─"_cp437) + u8"┐\n"_cp437;
static_assert(table_top.size == 9 + (73 - 8 + 1) + 1);

// The first body row keeps the yellow of the top border; its shadow is only half a cell high.
constexpr auto table_first_row = u8"\e[7C│    │\e[51C│\e[7C│\e[36m▄\n"_cp437;
constexpr auto table_row = u8"\e[7C\e[33m│    │\e[51C│\e[7C│\e[36m█\n"_cp437;
constexpr int table_body_rows_after_first = 12;  // rows 8 to 19

constexpr auto table_bottom =
    u8"\e[7C\e[33m└"_cp437 + repeat<4>(u8"─"_cp437) + u8"┴"_cp437 + repeat<51>(u8"─"_cp437) +
    u8"┴"_cp437 + repeat<7>(u8"─"_cp437) + u8"┘\e[36m█\n"_cp437;
static_assert(table_bottom.size == 9 + (74 - 8 + 1) + 5 + 1);

// Row 21, columns 10 to 74.
constexpr auto shadow_bottom = u8"\e[9C"_cp437 + repeat<74 - 10 + 1>(u8"▀"_cp437) + u8"\n"_cp437;

constexpr auto status_bar = u8"\e[44m"_cp437 + cp437::blanks<80>() + u8"\e[0m\n"_cp437;

// Blanks columns 1-79 of the status line; column 80 keeps the bar's blue.
constexpr auto status_blank =
    u8"\e[0;1;44m"_cp437 + cp437::blanks<79>() + u8"\e[40m"_cp437;

constexpr std::int16_t key_label_column = 10;
constexpr std::int16_t label_text_column = 15;
constexpr std::int16_t value_column = 67;
constexpr std::int16_t status_row = 22;
// Where the cursor waits for a key: on the first letter of "Press Corresponding # to Toggle".
constexpr std::int16_t wait_column = 24;
constexpr std::int16_t wait_row = 5;

// One row of the menu table.
struct MenuItem {
    std::int16_t row;
    std::string_view key_label;
    std::string_view label_text;
    std::int16_t DisplayOptions::*setting;  // the flag its key toggles; null for rows 7 and Q
    std::string_view status_text;           // shown when its key toggles the flag
};

constexpr MenuItem menu_items[] = {
    {7, "\e[0;35m 1", "Fancy Quote Display", &DisplayOptions::fancy,
     "Recommended at TRUE, old way is obsolete."},
    {8, "\e[0;35m 2", "Pause After Quote", &DisplayOptions::pause_after,
     "Recommended at TRUE with Fancy Display."},
    {9, "\e[0;35m 3", "Time/Date with Quote", &DisplayOptions::time_date,
     "Adds a little clutter to non-fancy screen, goes well with fancy turned on."},
    {10, "\e[0;35m 4", "Clear Screen Before Quote", &DisplayOptions::clear_before,
     "Default with fancy set to TRUE."},
    {11, "\e[0;35m 5", "Pause Before Quote", &DisplayOptions::pause_before,
     "Very helpful with fancy set at TRUE."},
    {12, "\e[0;35m 6", "Funny Case Dependent Color Shifting", &DisplayOptions::color_shift,
     "Very futuristic and smooth look added with it set to TRUE."},
    {13, "\e[0;35m 7", "Number of Velmora Data Files", nullptr, {}},
    {14, "\e[0;35m Q", "Quit Velmora Configuration", nullptr, {}},
};
constexpr int flag_count = 6;  // the first six rows, keys '1' to '6'
constexpr std::int16_t file_count_row = 13;

constexpr int escape = 27;
// How long the rest of a key's escape sequence may lag behind its ESC.
constexpr int escape_sequence_wait_ms = 50;
// How often a wait for a menu key looks whether the session is still there.
constexpr int session_check_ms = 1000;

// The setting in file_count's cell, in green.
void show_file_count(const DisplayOptions& settings) {
    terminal::goto_xy(value_column, file_count_row);
    output::print({"\e[0;32m", text::Decimal(settings.file_count)});
}

// Reads the rest of a cursor or function key's sequence (ESC [ ... final byte, ESC O letter), so
// that keys like Home ("\e[1~") or F5 ("\e[15~") do not act as the digits inside them. A lone
// ESC is one key; whatever follows it later is read as keys again.
void skip_escape_sequence() {
    if (!console::key_waiting(escape_sequence_wait_ms)) return;
    const int introducer = console::read_key();
    if (introducer == 'O') {
        if (console::key_waiting(escape_sequence_wait_ms)) console::read_key();
        return;
    }
    if (introducer != '[') {
        console::unread_key(introducer);
        return;
    }
    for (bool first = true; console::key_waiting(escape_sequence_wait_ms); first = false) {
        const int byte = console::read_key();
        // The Linux console sends F1 to F5 as ESC [ [ and a letter.
        if (first && byte == '[') continue;
        if (byte < 0 || (byte >= 0x40 && byte <= 0x7E)) return;
    }
}

// The next menu key, lower case for A-Z; -1 when the input has ended.
int next_key() {
    // A session that ends under the wait ends setup within a second, not at the next key: a
    // setup left behind would take keys from the shell that has the terminal back.
    while (!console::key_waiting(session_check_ms)) session::end_if_over();
    int key = console::read_key();
    // A key, or the end of input, that comes after the session has ended is none of the
    // operator's for setup: it ends unsaved.
    session::end_if_over();
    if (key == escape) skip_escape_sequence();
    if (key >= 'A' && key <= 'Z') key += 'a' - 'A';
    return key;
}

// Keys '1' to '6': the row's status text first, then the cell; the menu stores only 0 or 1.
void toggle(const MenuItem& item, DisplayOptions& settings) {
    show_status(item.status_text);
    std::int16_t& setting = settings.*item.setting;
    setting = setting ? 0 : 1;
    show_bool(value_column, item.row, setting != 0);
}

// Key '7': the number of data files, typed into a blue field in the value cell.
void enter_file_count(DisplayOptions& settings) {
    show_status("Enter in how many Velmora data files you wish to use.");
    terminal::goto_xy(value_column, file_count_row);
    output::print("\e[0;1;44m   ");
    terminal::goto_xy(value_column, file_count_row);
    // Input that is no number keeps the old value, which is shown again below.
    read_typed_number(settings.file_count);
    terminal::goto_xy(value_column, file_count_row);
    output::print("\e[0;32m    ");
    show_file_count(settings);
    show_status("*** REMEMBER numeration begins w/0 (ie 3 data files is VELMORA.0-VELMORA.2)!");
}

}  // namespace

void draw_setup_screen() {
    output::print(title_box);
    output::print(toggle_hint);
    output::print(table_top);
    output::print(table_first_row);
    for (int row = 0; row < table_body_rows_after_first; ++row) output::print(table_row);
    output::print(table_bottom);
    output::print(shadow_bottom);
    output::print(status_bar);
    terminal::reset_attributes();
    terminal::goto_xy(wait_column, wait_row);
}

void show_status(std::string_view text) {
    terminal::goto_xy(1, status_row);
    output::print(status_blank);
    terminal::goto_xy(1, status_row);
    output::print({"\e[0;1;44m", text});
}

void show_bool(std::int16_t column, std::int16_t row, bool value) {
    terminal::goto_xy(column, row);
    // Both five cells wide, so each covers the other.
    output::print(value ? "\e[0;32mTRUE " : "\e[0;1;32mFALSE");
}

void run_setup_menu(DisplayOptions& settings) {
    for (const MenuItem& item : menu_items) {
        terminal::goto_xy(key_label_column, item.row);
        output::print(item.key_label);
    }
    for (const MenuItem& item : menu_items) {
        terminal::goto_xy(label_text_column, item.row);
        output::print({"\e[0;36m", item.label_text});
    }
    for (int flag = 0; flag < flag_count; ++flag)
        show_bool(value_column, menu_items[flag].row, settings.*menu_items[flag].setting != 0);
    show_file_count(settings);
    terminal::goto_xy(wait_column, wait_row);

    console::enter_key_mode(console::ControlKeys::stay_signals);
    for (;;) {
        const int key = next_key();
        if (key >= '1' && key < '1' + flag_count)
            toggle(menu_items[key - '1'], settings);
        else if (key == '7')
            enter_file_count(settings);
        terminal::reset_attributes();
        terminal::goto_xy(wait_column, wait_row);
        // The end of input quits as 'q' does: leaving the menu always saves.
        if (key == 'q' || key < 0) break;
    }
    console::leave_key_mode();
}
