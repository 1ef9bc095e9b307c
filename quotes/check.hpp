#pragma once
// velmora-quotes check: everything in a door directory that makes a logon fail or the screen
// break, found before a caller does.

#include "quotes/writer.hpp"

namespace quotes {

// Checks the door directory (null: the current one) and writes its findings, one a line, then
// a summary line, to out. Returns the exit code: 1 when any finding is an error, otherwise 0.
int check_directory(const char* directory, Writer& out);

}  // namespace quotes
