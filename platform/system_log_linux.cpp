// SPDX-License-Identifier: MIT
// The system log on Linux: syslog(3), facility LOG_USER, priority LOG_ERR, so that the sysop finds
// the entry with journalctl -t IDENT.

#include "platform/system_log.hpp"

#include <syslog.h>

namespace system_log {

const std::string_view file_line_end = "\n";

Place where_recorded() { return {"the system log (journalctl -t ", true, ")"}; }

void record_failure(const char* ident, const char* text) {
    ::openlog(ident, LOG_PID, LOG_USER);
    ::syslog(LOG_ERR, "%s", text);
    // The connection to the log stays open until the program ends, which closes it.
}

}  // namespace system_log
