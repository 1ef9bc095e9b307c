// SPDX-License-Identifier: MIT
#pragma once
// Where a program's failures go for the operator, besides its own log file: the system's log.
// One implementation file per platform.

namespace system_log {

// Records one failure, text without a line end, under the program's name.
void record_failure(const char* ident, const char* text);

}  // namespace system_log
