// SPDX-License-Identifier: MIT
// The session on Linux: the parent's death signal (prctl), getppid, and the terminal's session
// (tcgetsid).

#include "platform/session.hpp"

#include <csignal>
#include <sys/prctl.h>
#include <termios.h>
#include <unistd.h>

#include "platform/io.hpp"

namespace session {
namespace {

// The process that started the program; when it ends, the program is given to another (init,
// or a subreaper), so a different parent is a gone one.
pid_t parent = -1;
// The program's session, while standard input was its controlling terminal at watch; -1 when
// it was not (su -c runs its command in a session without one).
pid_t terminal_session = -1;

[[noreturn]] void hang_up() {
    ::raise(SIGHUP);
    // Only a SIGHUP held back or ignored returns here; the ending is the same without it.
    ::_exit(128 + SIGHUP);
}

}  // namespace

void watch() {
    parent = ::getppid();
    ::prctl(PR_SET_PDEATHSIG, SIGHUP);
    // A parent that ended before the call sends nothing.
    if (::getppid() != parent) hang_up();
    const pid_t own = ::getsid(0);
    if (own >= 0 && ::tcgetsid(io::standard_input) == own) terminal_session = own;
}

void end_if_over() {
    if (parent < 0) return;
    if (::getppid() != parent) hang_up();
    if (terminal_session >= 0 && ::tcgetsid(io::standard_input) != terminal_session) hang_up();
}

}  // namespace session
