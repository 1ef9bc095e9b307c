// SPDX-License-Identifier: MIT
#pragma once
// setup's command line: `setup [OPTION]...`.

// Reads the options before anything is drawn: -h, --help and --version answer on standard
// output and end the program with status 0, --log=FILE adds a log file for failures, and anything
// else that looks like an option is refused on standard error with status 1, as
// common/command_line refuses it. Operands are ignored, as they always were.
void parse_setup_command_line(int argc, char** argv);
