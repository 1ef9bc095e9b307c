// setup: the operator's menu for the door's seven settings in VELMORA.INI.
//
//   setup
//
// Works on VELMORA.INI in the current directory, which must exist; arguments are ignored. The
// glyphs leave as UTF-8 when the locale's character set is UTF-8, as CP437 bytes otherwise.

#include "common/failure_log.hpp"
#include "common/output.hpp"
#include "common/terminal.hpp"
#include "platform/console.hpp"
#include "setup/screen.hpp"
#include "setup/settings.hpp"

// How the screen is left when Ctrl-C or a signal ends setup: as its normal end leaves it,
// attributes reset and the cursor at the start of row 23.
constexpr std::string_view farewell = "\e[0m\e[23;1H";

int main() {
    output::open_standard_output();
    // setup runs on the operator's own terminal, so it speaks what the operator's locale says.
    output::set_utf8(console::locale_is_utf8());
    console::take_over_signals(farewell);
    failure_log::identify("velmora-setup");
    load_setup_options();
    draw_setup_screen();
    run_setup_menu();
    terminal::reset_attributes();
    // Below the status line, so the last status text stays readable.
    terminal::goto_xy(1, 23);
    return 0;
}
