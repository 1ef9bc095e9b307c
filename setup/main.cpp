// SPDX-License-Identifier: MIT
// setup: the operator's menu for the door's seven settings in VELMORA.INI.
//
//   setup [OPTION]...
//
// Works on VELMORA.INI in the current directory, and makes it when there is none; operands are
// ignored. The glyphs leave as UTF-8 when the locale's character set is UTF-8, as CP437 bytes
// otherwise.

#include <cerrno>
#include <cstdlib>

#include "common/settings.hpp"
#include "common/failure_log.hpp"
#include "common/output.hpp"
#include "common/terminal.hpp"
#include "platform/console.hpp"
#include "platform/files.hpp"
#include "platform/session.hpp"
#include "setup/command_line.hpp"
#include "setup/screen.hpp"
#include "setup/settings.hpp"

namespace {

// How the screen is left when Ctrl-C or a signal ends setup: as its normal end leaves it,
// attributes reset and the cursor at the start of row 23.
constexpr std::string_view farewell = "\e[0m\e[23;1H";

constexpr std::string_view fatal_text = "FATAL ERROR! Can't create VELMORA.INI!";

// The end of a save that could not replace the file: the message on the status line, the
// cursor below it, the attributes left as show_status set them.
[[noreturn]] void fail_save(int saved_errno) {
    failure_log::report({fatal_text}, files::failure_reason(-1, saved_errno));
    show_status(fatal_text);
    terminal::goto_xy(1, 23);
    std::exit(1);
}

}  // namespace

int main(int argc, char** argv) {
    output::open();
    // A mistyped option is told on the operator's terminal, before the screen is touched.
    failure_log::identify("velmora-setup", nullptr, failure_log::Shown::standard_error);
    parse_setup_command_line(argc, argv);
    failure_log::identify("velmora-setup");
    // setup runs on the operator's own terminal, so it speaks what the operator's locale says.
    output::set_utf8(console::locale_is_utf8());
    // A hang-up ends setup even when its parent ignored it: a setup that outlives its
    // session would take the keys typed for the shell that has the terminal back.
    console::take_over_signals(farewell, console::InheritedIgnore::hang_up_anyway);
    session::watch();

    DisplayOptions settings{};
    // Nothing has been drawn yet, so the message lands below whatever is on the screen.
    if (const char* unreadable = load_setup_options(settings))
        failure_log::fail({"\n\nCan't open VELMORA.INI.\n"}, unreadable);
    draw_setup_screen();
    run_setup_menu(settings);
    show_status("Deleting old VELMORA.INI ...");
    // The replace puts the new file over the old in one step; a signal meanwhile leaves the
    // old file or the new, and no temporary one.
    if (!save_options(settings)) fail_save(errno);
    show_status("New Velmora values saved. Thank you for using another fine Tarvik product.");
    terminal::reset_attributes();
    // Below the status line, so the last status text stays readable.
    terminal::goto_xy(1, 23);
    return 0;
}
