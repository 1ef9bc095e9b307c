// SPDX-License-Identifier: MIT
#pragma once
// The operator's session that a program on the operator's terminal was started in: the process
// that started it and, when it had one, its controlling terminal. A program that outlives its
// session, as one does whose parent shell was killed under it (Ctrl-C at su), would take the
// keys the operator types for the shell that has the terminal back, and act on them. One
// implementation file per platform.

namespace session {

// Notes the parent and whether standard input is the controlling terminal, and has the system
// send SIGHUP the moment the parent ends. Call after console::take_over_signals, so that the
// signal ends the program as a hang-up of its terminal does: the terminal mode put back, the
// temporary files removed, nothing saved.
void watch();

// Ends the program as that hang-up does when the session has ended since watch: the parent is
// gone, an ancestor between the program and its session's leader (a shell that su -c started)
// is gone or has another parent, or standard input was the controlling terminal and no longer
// is. Otherwise returns.
void end_if_over();

}  // namespace session
