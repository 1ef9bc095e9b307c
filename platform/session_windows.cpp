// SPDX-License-Identifier: MIT
// The session on Windows: a console program's session is its console, whose closing the console
// layer already takes as the end (CTRL_CLOSE_EVENT); a parent's end leaves the console to the
// program, so there is nothing more to watch.

#include "platform/session.hpp"

namespace session {

void watch() {}

void end_if_over() {}

}  // namespace session
