// SPDX-License-Identifier: MIT
// The connection to a local port on Windows, through Winsock.

#include "platform/network.hpp"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <cerrno>

namespace network {
namespace {

// errno for Winsock's last error, as the rest of the door reports failures.
int errno_of_last_error() {
    switch (::WSAGetLastError()) {
    case WSAECONNREFUSED: return ECONNREFUSED;
    case WSAETIMEDOUT: return ETIMEDOUT;
    case WSAENETUNREACH: return ENETUNREACH;
    case WSAEAFNOSUPPORT: return EAFNOSUPPORT;
    case WSAEADDRNOTAVAIL: return EADDRNOTAVAIL;
    default: return EIO;
    }
}

}  // namespace

console::Handle connect_to_loopback(Family family, std::uint16_t port) {
    WSADATA data;
    if (::WSAStartup(MAKEWORD(2, 2), &data) != 0) {
        errno = EIO;
        return -1;
    }
    sockaddr_in ipv4{};
    sockaddr_in6 ipv6{};
    ipv4.sin_family = AF_INET;
    ipv4.sin_port = ::htons(port);
    ipv4.sin_addr.s_addr = ::htonl(INADDR_LOOPBACK);
    ipv6.sin6_family = AF_INET6;
    ipv6.sin6_port = ::htons(port);
    ipv6.sin6_addr = in6addr_loopback;
    const bool four = family == Family::ipv4;
    const SOCKET socket = ::WSASocketW(four ? AF_INET : AF_INET6, SOCK_STREAM, IPPROTO_TCP,
                                       nullptr, 0, 0);
    if (socket == INVALID_SOCKET) {
        errno = errno_of_last_error();
        return -1;
    }
    const sockaddr* address = four ? reinterpret_cast<const sockaddr*>(&ipv4)
                                   : reinterpret_cast<const sockaddr*>(&ipv6);
    if (::connect(socket, address, four ? sizeof ipv4 : sizeof ipv6) == 0)
        return static_cast<console::Handle>(socket);
    errno = errno_of_last_error();
    ::closesocket(socket);
    return -1;
}

}  // namespace network
