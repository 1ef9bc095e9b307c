// SPDX-License-Identifier: MIT
// The rest of the console on Linux: what a socket is, the locale's charset, KDGETLED for Scroll
// Lock. The line itself is console.cpp over line_linux.cpp.

#include "platform/console.hpp"

#include <fcntl.h>
#include <langinfo.h>
#include <linux/kd.h>
#include <locale.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/line_system.hpp"

namespace console {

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
