// SPDX-License-Identifier: MIT
// The connection to a local port on Linux.

#include "platform/network.hpp"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace network {
namespace {

// connect(2), finished when a signal cut it short: the connection then goes on by itself, and
// its outcome is the socket's pending error once it can be written.
bool connect_to(int socket, const sockaddr* address, socklen_t size) {
    if (::connect(socket, address, size) == 0) return true;
    if (errno != EINTR) return false;
    pollfd out{socket, POLLOUT, 0};
    while (::poll(&out, 1, -1) < 0)
        if (errno != EINTR) return false;
    int error = 0;
    socklen_t error_size = sizeof error;
    if (::getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &error_size) != 0) return false;
    errno = error;
    return error == 0;
}

}  // namespace

console::Handle connect_to_loopback(Family family, std::uint16_t port) {
    sockaddr_in ipv4{};
    sockaddr_in6 ipv6{};
    ipv4.sin_family = AF_INET;
    ipv4.sin_port = htons(port);
    ipv4.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ipv6.sin6_family = AF_INET6;
    ipv6.sin6_port = htons(port);
    ipv6.sin6_addr = in6addr_loopback;
    const bool four = family == Family::ipv4;
    const int socket = ::socket(four ? AF_INET : AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket < 0) return -1;
    const sockaddr* address = four ? reinterpret_cast<const sockaddr*>(&ipv4)
                                   : reinterpret_cast<const sockaddr*>(&ipv6);
    if (connect_to(socket, address, four ? sizeof ipv4 : sizeof ipv6)) return socket;
    const int saved = errno;
    ::close(socket);
    errno = saved;
    return -1;
}

}  // namespace network
