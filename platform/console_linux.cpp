// SPDX-License-Identifier: MIT
// The rest of the console on Linux: the signals that end a program, what a socket is, the
// locale's charset, KDGETLED for Scroll Lock. The line itself is console.cpp over line_linux.cpp.

#include "platform/console.hpp"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <langinfo.h>
#include <linux/kd.h>
#include <locale.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/line_system.hpp"
#include "platform/signals_linux.hpp"

namespace console {
namespace {

// Written when a signal ends the program, after the mode is back.
std::string_view farewell;

// Puts the mode back, removes the temporary files and says farewell, without ever waiting on a
// full line. Interrupt and quit come from keys and end the program with a status; the others
// take effect as they would have (SA_RESETHAND), once this returns.
void on_fatal_signal(int signal_number) {
    const int saved_errno = errno;
    line_system::restore_all();
    if (line_system::remove_on_signal) line_system::remove_on_signal();
    if (!farewell.empty()) line_system::say_at_once(farewell);
    if (signal_number == SIGINT || signal_number == SIGQUIT) ::_exit(128 + signal_number);
    ::raise(signal_number);
    errno = saved_errno;
}

}  // namespace

SocketTelnet default_socket_telnet() { return SocketTelnet::board; }

bool is_socket(Handle handle) {
    if (line_system::open_end(handle, false).kind != line_system::Kind::socket) return false;
    const int socket = static_cast<int>(handle);
    const auto option = [socket](int name) {
        int value = -1;
        socklen_t size = sizeof value;
        return ::getsockopt(socket, SOL_SOCKET, name, &value, &size) == 0 ? value : -1;
    };
    // A listening socket is no caller's connection, whatever the drop file says.
    if (option(SO_TYPE) != SOCK_STREAM || option(SO_ACCEPTCONN) != 0) return false;
    // Nor is one that was never connected (fresh or only bound): only a connection has a peer.
    // A connection that the caller reset has lost its peer too, but holds the error that says
    // so; it stays the caller's line, found gone at the first read as before.
    sockaddr_storage peer{};
    socklen_t size = sizeof peer;
    return ::getpeername(socket, reinterpret_cast<sockaddr*>(&peer), &size) == 0 ||
           option(SO_ERROR) > 0;
}

void take_over_signals(std::string_view farewell_text, InheritedIgnore ignored) {
    farewell = farewell_text;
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
            previous.sa_handler == SIG_IGN &&
            !(hang_up && ignored == InheritedIgnore::hang_up_anyway))
            continue;
        ::sigaction(signal_number, &action, nullptr);
    }
    // A signal held back by the parent would never arrive: a hang-up must.
    if (ignored == InheritedIgnore::hang_up_anyway) {
        sigset_t hang_ups{};
        sigaddset(&hang_ups, SIGHUP);
        sigaddset(&hang_ups, SIGTERM);
        ::sigprocmask(SIG_UNBLOCK, &hang_ups, nullptr);
    }
}

bool locale_is_utf8() {
    if (!::setlocale(LC_CTYPE, "")) return false;
    return std::string_view(::nl_langinfo(CODESET)) == "UTF-8";
}

bool scroll_lock_on() {
    const int terminal = ::open("/dev/tty", O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (terminal < 0) return false;
    char lights = 0;
    // Only a Linux virtual console answers; every other terminal has no lights to tell.
    const bool on = ::ioctl(terminal, KDGETLED, &lights) == 0 && (lights & LED_SCR) != 0;
    ::close(terminal);
    return on;
}

}  // namespace console
