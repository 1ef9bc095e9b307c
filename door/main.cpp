// velmora: greets the caller named in the board's caller file and shows a random quotation.
//
//   velmora [OPTION]... CALLER-FILE
//
// Works in the current directory: VELMORA.INI and the quote data files VELMORA.0 and up.

#include "common/output.hpp"
#include "door/displays.hpp"
#include "door/options.hpp"
#include "door/quote.hpp"
#include "door/startup.hpp"
#include "platform/console.hpp"

int main(int argc, char** argv) {
    output::open_standard_output();
    console::take_over_signals();
    parse_door_options(argc, argv);
    output::set_utf8(door_options.utf8);
    load_config();
    read_caller_file(door_options.caller_file);
    derive_cues();
    capitalize_name(caller_name);
    output::print("\n");
    choose_quote();
    if (display_options.fancy)
        show_fancy();
    else
        show_plain();
}
