// SPDX-License-Identifier: MIT
// The system log on Windows: the debugger output stream (OutputDebugString), which the Sysinternals
// DebugView and any attached debugger show. An event log source would have to be registered at
// install time, which a door directory copied into place never has; the sysop's --log file is
// the lasting record on Windows.

#include "platform/system_log.hpp"

#include <cstring>
#include <windows.h>

namespace system_log {

const std::string_view file_line_end = "\r\n";

Place where_recorded() { return {"the debugger output (DebugView shows it)", false, ""}; }

void record_failure(const char* ident, const char* text) {
    char line[2048 + 64];
    const std::size_t ident_size = std::strlen(ident) < 60 ? std::strlen(ident) : 60;
    std::memcpy(line, ident, ident_size);
    std::memcpy(line + ident_size, ": ", 2);
    const std::size_t room = sizeof line - ident_size - 2 - 1;
    const std::size_t text_size = std::strlen(text) < room ? std::strlen(text) : room;
    std::memcpy(line + ident_size + 2, text, text_size);
    line[ident_size + 2 + text_size] = '\0';
    ::OutputDebugStringA(line);
}

}  // namespace system_log
