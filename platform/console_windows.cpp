// SPDX-License-Identifier: MIT
// The rest of the console on Windows: console control events for the signals that end a
// program, what a socket is, the key state for Scroll Lock. The line itself is console.cpp over
// line_windows.cpp.

#include "platform/console.hpp"

#include <winsock2.h>
#include <windows.h>

#include "platform/line_system.hpp"

namespace console {
namespace {

// Written when a console control event ends the program, after the modes are back.
std::string_view farewell;

// Ends the program on a console control event the way a signal would on Linux: the modes put
// back, the temporary files removed, the farewell said. It runs on a thread of its own.
BOOL WINAPI on_control_event(DWORD event) {
    line_system::restore_all();
    if (line_system::remove_on_signal) line_system::remove_on_signal();
    if (!farewell.empty()) line_system::say_at_once(farewell);
    // The exit statuses of the matching signals: interrupt, quit, hang-up.
    switch (event) {
    case CTRL_C_EVENT:
        ::ExitProcess(128 + 2);
    case CTRL_BREAK_EVENT:
        ::ExitProcess(128 + 3);
    default:
        ::ExitProcess(128 + 1);
    }
}

}  // namespace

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

void take_over_signals(std::string_view farewell_text, InheritedIgnore) {
    // A console process started with Ctrl-C disabled gets no event for it, which keeps it
    // ignored; the close, log-off and shut-down events always come.
    farewell = farewell_text;
    ::SetConsoleCtrlHandler(on_control_event, TRUE);
}

// The console's screen is switched to code page 437 when it is attached (line_windows.cpp), so
// setup's glyphs leave as CP437 bytes.
bool locale_is_utf8() { return false; }

bool scroll_lock_on() { return (::GetKeyState(VK_SCROLL) & 1) != 0; }

}  // namespace console
