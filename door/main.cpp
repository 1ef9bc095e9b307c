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
#include "door/arguments.hpp"
#include "door/key_wait.hpp"
#include "door/logon.hpp"
#include "door/quote.hpp"
#include "door/startup.hpp"
#include "platform/console.hpp"

namespace {

// Whether the end of the run gives the line's reader time for the last bytes. Not after the idle
// limit ended the display: the limit is the longest the door holds the node, and what a board
// may then lose is only the prompt's closing erase, for a caller who is not at the keyboard.
bool linger_at_exit = true;

void linger_unless_idle() {
    if (linger_at_exit) console::linger_for_reader();
    // A --port connection ends in order, idle or not: nothing but the door ever reads it.
    console::end_own_connection();
}

}  // namespace

int main(int argc, char** argv) {
    // Registered first, so it runs last: after the output's own flush at exit. A board's pump
    // stops reading the line when it sees the door end, and would lose the last bytes.
    std::atexit(linger_unless_idle);
    output::open();
    // A door must not outlive its caller's line, whatever the board was started under.
    console::take_over_signals({}, console::InheritedIgnore::hang_up_anyway);

    // One value that the displays only read: what a run owns is all in it.
    door::Logon logon;  // all zero, as a logon starts
    logon.arguments = door::parse_arguments(argc, argv);
    // Read before anything is shown: a DOOR32.SYS or a BBSDEV.DRP may name the socket that is
    // the caller's line, unless the board has the door connect back to it.
    door::CallerFile caller_file =
        door::read_caller_file(logon.arguments.caller_file, logon.arguments.caller_file_is_bbsdev);
    if (logon.arguments.port != 0)
        door::connect_caller_line(logon.arguments.port, logon.arguments.socket_telnet);
    else
        door::attach_caller_line(caller_file, logon.arguments.socket_telnet);
    // What the caller file says of the caller, all zero when it was not taken.
    const door::Caller& caller = caller_file.caller;
    output::set_utf8(logon.arguments.utf8 || caller.encoding == door::Encoding::utf8);
    door::end_waits_at_logoff(caller);
    // Everything shown before the first wait is under the idle limit too, and the time of logoff.
    door::start_idle_limit(logon.arguments.idle_seconds);
    logon.settings = door::load_config();
    door::take_caller_name(caller_file, logon.caller_name);
    logon.terminal = caller.terminal;
    logon.cues = door::derive_cues(logon.caller_name);
    door::capitalize_name(logon.caller_name);
    output::print("\n");
    logon.quote = door::choose_quote(logon.settings.file_count, logon.quote_window);
    logon.line_feeds = door::count_lines(logon.quote);
    const door::DisplayEnd end = door::show_quote(logon);
    linger_at_exit = end != door::DisplayEnd::idle_limit;
    return 0;
}
