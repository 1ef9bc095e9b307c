// SPDX-License-Identifier: MIT
// The session on Linux: the parent's death signal (prctl), getppid, the terminal's session
// (tcgetsid), and the parents of the session's other ancestors (/proc/PID/stat).

#include "platform/session.hpp"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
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

// The program's ancestors in its own session, from its parent up to the session's leader, each
// with the parent it had at watch. su -c and runuser -c start a shell as the leader of a
// new session without a terminal, and dash forks the command rather than exec'ing it; when su
// is killed, that shell lives on and only its parent changes. So the session is over when any
// of them is gone or has another parent. (The terminal's foreground group cannot tell it: the
// system gives that only to a process whose controlling terminal it is, and su's command has
// none.)
struct Ancestor {
    pid_t process;
    pid_t its_parent;
};
constexpr int most_ancestors = 16;
Ancestor ancestors[most_ancestors];
int ancestor_count = 0;

// The parent of process as /proc tells it; -1 when it is gone or cannot be told.
pid_t parent_of(pid_t process) {
    char path[40];
    std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(process));
    const int descriptor = ::open(path, O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) return -1;
    char text[512];
    const ssize_t size = ::read(descriptor, text, sizeof text - 1);
    ::close(descriptor);
    if (size <= 0) return -1;
    text[size] = '\0';
    // "PID (NAME) STATE PPID ...": the name may hold blanks and parentheses, so the last ')'.
    const char* end_of_name = std::strrchr(text, ')');
    int found = -1;
    char state = 0;
    if (!end_of_name || std::sscanf(end_of_name + 1, " %c %d", &state, &found) != 2) return -1;
    return found;
}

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
    if (own == ::getpid()) return;
    for (pid_t process = parent; process > 1 && ancestor_count < most_ancestors;) {
        if (::getsid(process) != own) break;
        const pid_t its_parent = parent_of(process);
        if (its_parent < 0) break;
        ancestors[ancestor_count++] = {process, its_parent};
        if (process == own) break;
        process = its_parent;
    }
}

void end_if_over() {
    if (parent < 0) return;
    if (::getppid() != parent) hang_up();
    if (terminal_session >= 0 && ::tcgetsid(io::standard_input) != terminal_session) hang_up();
    for (int index = 0; index < ancestor_count; ++index)
        if (parent_of(ancestors[index].process) != ancestors[index].its_parent) hang_up();
}

}  // namespace session
