// SPDX-License-Identifier: MIT
#include "setup/command_line.hpp"

#include "common/command_line.hpp"
#include "common/failure_log.hpp"

namespace {

constexpr command_line::Program setup = {
    VELMORA_SETUP_COMMAND,
    "Usage: " VELMORA_SETUP_COMMAND " [OPTION]...\n"
    "Edits the settings of the Velmora door in VELMORA.INI, in the current\n"
    "directory, on a full-screen menu: keys 1 to 6 turn a setting on or off, 7 takes\n"
    "the number of quote data files, Q saves and ends. Ctrl-C ends without saving.\n"
    "\n"
    "  --log=FILE   also append each failure to FILE, one dated line each\n"
    "  -h, --help   show this help and exit\n"
    "  --version    show the version and exit\n"
    "\n"
    "Without a VELMORA.INI, setup starts from the shipped settings, counting the\n"
    "data files VELMORA.0, VELMORA.1, ... present in a row; Q then creates the file.\n"
    "Failures also go to the system log (journalctl -t velmora-setup).\n"
    "\n"
    "Exit status: 0 after saving, 1 after a failure or a wrong command line.\n"};

}  // namespace

void parse_setup_command_line(int argc, char** argv) {
    enum { log = 1 };
    static constexpr command_line::Option options[] = {
        {log, "log", '\0', command_line::Takes::file_name},
    };
    // Operands are ignored wherever they stand, so options may follow them.
    command_line::Parser line(setup, argc, argv, options, command_line::Operands::mixed);
    while (line.next() == log) failure_log::also_log_to(line.value());
}
