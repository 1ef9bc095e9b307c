// SPDX-License-Identifier: MIT
// The fatal signals on Linux: sigaction with SA_RESETHAND, and the signal raised again once the
// list has run.

#include "platform/fatal_signals.hpp"

#include <cerrno>
#include <csignal>
#include <unistd.h>

#include "platform/signals_linux.hpp"

namespace fatal_signals {
namespace {

// Runs the list, without ever waiting. Interrupt and quit come from keys and end the program
// with a status; the others take effect as they would have (SA_RESETHAND), once this returns.
void on_fatal_signal(int signal_number) {
    const int saved_errno = errno;
    undo_all();
    if (signal_number == SIGINT || signal_number == SIGQUIT) ::_exit(128 + signal_number);
    ::raise(signal_number);
    errno = saved_errno;
}

}  // namespace

void take_over(bool hang_up_anyway) {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGPIPE, &ignore, nullptr);
    // Past a file-size limit a write must fail and be reported, not kill a program mid-save.
    ::sigaction(SIGXFSZ, &ignore, nullptr);

    // Value-initialised: on Linux a zeroed signal set is the empty one, as sigemptyset makes it.
    struct sigaction action {};
    action.sa_handler = on_fatal_signal;
    action.sa_flags = SA_RESETHAND;
    for (int signal_number : signals::fatal) {
        const bool hang_up = signal_number == SIGHUP || signal_number == SIGTERM;
        struct sigaction previous;
        // A signal the parent told us to ignore stays ignored, but for a door's hang-up.
        if (::sigaction(signal_number, nullptr, &previous) == 0 &&
            previous.sa_handler == SIG_IGN && !(hang_up && hang_up_anyway))
            continue;
        ::sigaction(signal_number, &action, nullptr);
    }
    // A signal held back by the parent would never arrive: a hang-up must.
    if (hang_up_anyway) {
        sigset_t hang_ups{};
        sigaddset(&hang_ups, SIGHUP);
        sigaddset(&hang_ups, SIGTERM);
        ::sigprocmask(SIG_UNBLOCK, &hang_ups, nullptr);
    }
}

}  // namespace fatal_signals
