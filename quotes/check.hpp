// SPDX-License-Identifier: MIT
#pragma once
// velmora-quotes check: everything in a door directory that makes a logon fail or the screen
// break, found before a caller does.

#include "quotes/writer.hpp"

namespace quotes {

// Checks the door directory (null: the current one) and writes its findings, one a line, then
// a summary line, to out. max_lines: on the plain style, the most lines a quote may have, as
// import's --max-lines let in; 0 for the fancy display's limit. Returns the exit code: 1 when
// any finding is an error, otherwise 0.
int check_directory(const char* directory, Writer& out, int max_lines = 0);

}  // namespace quotes
