// SPDX-License-Identifier: MIT
// velmora: greets the caller named in the board's caller file and shows a random quotation.
//
//   velmora [OPTION]... CALLER-FILE
//
// The environment's BBSDEV_DRP may stand for CALLER-FILE.
//
// Works in the current directory: VELMORA.INI and the quote data files VELMORA.0 and up.

#include <cstdlib>

#include "common/output.hpp"
#include "door/displays.hpp"
#include "door/logon.hpp"
#include "door/options.hpp"
#include "door/quote.hpp"
#include "door/startup.hpp"
#include "platform/console.hpp"

namespace {

// Whether the end of the run gives the line's reader time for the last bytes. Not after the idle
// limit ended the display: nobody is at the keyboard, and the board's node is waiting.
bool linger_at_exit = true;

void linger_unless_idle() {
    if (linger_at_exit) console::linger_for_reader();
}

}  // namespace

int main(int argc, char** argv) {
    // Registered first, so it runs last: after the output's own flush at exit. A board's pump
    // stops reading the line when it sees the door end, and would lose the last bytes.
    std::atexit(linger_unless_idle);
    output::open();
    // A door must not outlive its caller's line, whatever the board was started under.
    console::take_over_signals({}, console::InheritedIgnore::hang_up_anyway);

    Logon logon;  // all zero, as a logon starts
    logon.door_options = parse_door_options(argc, argv);
    // Read before anything is shown: a DOOR32.SYS or a BBSDEV.DRP may name the socket that is
    // the caller's line, unless the board has the door connect back to it.
    CallerFile caller_file = read_caller_file(logon.door_options.caller_file,
                                              logon.door_options.caller_file_is_bbsdev);
    if (logon.door_options.port != 0)
        connect_caller_line(logon.door_options.port, logon.door_options.socket_telnet);
    else
        attach_caller_line(caller_file, logon.door_options.socket_telnet);
    output::set_utf8(logon.door_options.utf8 || caller_file_wants_utf8(caller_file));
    end_waits_at_logoff(caller_file);
    logon.settings = load_config();
    take_caller_name(caller_file, logon.caller_name);
    logon.cues = derive_cues(logon.caller_name);
    capitalize_name(logon.caller_name);
    output::print("\n");
    logon.quote = choose_quote(logon.settings.file_count, logon.quote_window);
    logon.line_feeds = count_lines(logon.quote);
    const DisplayEnd end = logon.settings.fancy ? show_fancy(logon) : show_plain(logon);
    linger_at_exit = end != DisplayEnd::idle_limit;
    return 0;
}
