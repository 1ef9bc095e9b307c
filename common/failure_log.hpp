#pragma once
// A door has no console of its own and its caller cannot fix anything: every failure also goes
// to the system log (syslog(3), facility LOG_USER, priority LOG_ERR), where the sysop finds it
// with journalctl -t velmora. Nothing is logged on success, and nothing goes to standard error,
// which boards often wire to the caller's line.

#include <initializer_list>
#include <string_view>

namespace failure_log {

// The program's name in the log ("velmora", "velmora-setup") and, for the door, the caller file
// that every entry names. Costs nothing until a failure is reported.
void identify(const char* ident, const char* caller_file = nullptr);

// Logs one failure message, given in the pieces it is printed in, without its bell and line
// ends, followed by the door directory and the caller file.
void report(std::initializer_list<std::string_view> message);

}  // namespace failure_log
