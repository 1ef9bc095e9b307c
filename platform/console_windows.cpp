// SPDX-License-Identifier: MIT
// The rest of the console on Windows: what a socket is, the key state for Scroll Lock. The line
// itself is console.cpp over line_windows.cpp.

#include "platform/console.hpp"

#include <winsock2.h>
#include <windows.h>

#include "platform/line_system.hpp"

namespace console {

SocketTelnet default_socket_telnet() { return SocketTelnet::raw; }

bool is_socket(Handle handle) {
    const line_system::End copy = line_system::open_end(handle, true);
    if (copy.kind != line_system::Kind::socket) return false;
    const auto option = [&copy](int name) {
        int value = -1;
        int size = sizeof value;
        return ::getsockopt(static_cast<SOCKET>(copy.handle), SOL_SOCKET, name,
                            reinterpret_cast<char*>(&value), &size) == 0
                   ? value
                   : -1;
    };
    // A listening socket is no caller's connection, whatever the drop file says: a send on it
    // would never return.
    bool connected = option(SO_TYPE) == SOCK_STREAM && option(SO_ACCEPTCONN) == 0;
    // Nor is one that was never connected (fresh or only bound): only a connection has a peer.
    // A connection that the caller reset keeps its error and stays the caller's (gone) line.
    if (connected) {
        sockaddr_storage peer{};
        int size = sizeof peer;
        connected = ::getpeername(static_cast<SOCKET>(copy.handle),
                                  reinterpret_cast<sockaddr*>(&peer), &size) == 0 ||
                    option(SO_ERROR) > 0;
    }
    line_system::close_end(copy);
    return connected;
}

// The console's screen is switched to code page 437 when it is attached (line_windows.cpp), so
// setup's glyphs leave as CP437 bytes.
bool locale_is_utf8() { return false; }

bool scroll_lock_on() { return (::GetKeyState(VK_SCROLL) & 1) != 0; }

}  // namespace console
