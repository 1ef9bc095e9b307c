// SPDX-License-Identifier: MIT
#pragma once
// Where a program's failures go for the operator, besides its own log file: the system's log.
// One implementation file per platform.

#include <string>
#include <string_view>

namespace system_log {

// What ends each line of a log file the operator names (--log=FILE): the line end of the
// platform's text files, LF, or CR LF on Windows, so that its own tools show the lines.
extern const std::string_view file_line_end;

// Where the operator finds what record_failure records for the program ident, in the words of a
// help text: "the system log (journalctl -t velmora)".
std::string where_recorded(std::string_view ident);

// Records one failure, text without a line end, under the program's name.
void record_failure(const char* ident, const char* text);

}  // namespace system_log
