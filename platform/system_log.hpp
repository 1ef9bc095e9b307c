// SPDX-License-Identifier: MIT
#pragma once
// Where a program's failures go for the operator, besides its own log file: the system's log.
// One implementation file per platform.

#include <string_view>

namespace system_log {

// What ends each line of a log file the operator names (--log=FILE): the line end of the
// platform's text files, LF, or CR LF on Windows, so that its own tools show the lines.
extern const std::string_view file_line_end;

// Where the operator finds what record_failure records, in the words of a help text: `before`
// the program's name and `after` it ("the system log (journalctl -t " velmora ")"), or all of
// it in `before` where the name has no place.
struct Place {
    std::string_view before;
    bool names_program;
    std::string_view after;
};
Place where_recorded();

// Records one failure, text without a line end, under the program's name.
void record_failure(const char* ident, const char* text);

}  // namespace system_log
