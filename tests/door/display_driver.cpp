// SPDX-License-Identifier: MIT
// velmora_display: the door's displays on a logon made up here, for the screen tests: what the
// door shows once the settings, the name, the quote and the caller's terminal are in, any width
// without a caller file to state it (caller_terminal_test runs the door on the boards' files).
//
//   velmora_display COLUMNS TEXT-ONLY SETTINGS NAME QUOTE [LOG-FILE]
//
// COLUMNS is the stated width (0: none), TEXT-ONLY 1 for a terminal without ANSI, SETTINGS the
// seven numbers of VELMORA.INI, NAME as the caller file holds it. Standard input is the keys.

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/failure_log.hpp"
#include "common/output.hpp"
#include "door/displays.hpp"
#include "door/logon.hpp"
#include "door/quote.hpp"
#include "door/startup.hpp"
#include "platform/console.hpp"

int main(int argc, char** argv) {
    if (argc < 6 || argc > 7) {
        std::fputs("Usage: velmora_display COLUMNS TEXT-ONLY SETTINGS NAME QUOTE [LOG-FILE]\n",
                   stderr);
        return 2;
    }
    output::open();
    console::take_over_signals({}, console::InheritedIgnore::hang_up_anyway);
    failure_log::identify("velmora");
    if (argc == 7) failure_log::also_log_to(argv[6]);
    door::Logon logon;
    logon.arguments.idle_seconds = door::default_idle_seconds;
    logon.terminal.columns = static_cast<std::int16_t>(std::atoi(argv[1]));
    logon.terminal.text_only = std::strcmp(argv[2], "1") == 0;
    DisplayOptions& settings = logon.settings;
    if (std::sscanf(argv[3], "%hd %hd %hd %hd %hd %hd %hd", &settings.fancy, &settings.pause_after,
                    &settings.time_date, &settings.clear_before, &settings.pause_before,
                    &settings.color_shift, &settings.file_count) != 7)
        return 2;
    std::strncpy(logon.caller_name, argv[4], sizeof logon.caller_name - 1);
    logon.cues = door::derive_cues(logon.caller_name);
    door::capitalize_name(logon.caller_name);
    std::strncpy(logon.quote_window, argv[5], sizeof logon.quote_window - 1);
    logon.quote = logon.quote_window;
    logon.line_feeds = door::count_lines(logon.quote);
    door::show_quote(logon);
    return 0;
}
