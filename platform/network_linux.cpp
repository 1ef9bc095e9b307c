// SPDX-License-Identifier: MIT
// The connection to a local port on Linux.

#include "platform/network.hpp"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace network {
namespace {

// How long a connection may take: on loopback it is made or refused at once, unless the board's
// listener has a full backlog, which Linux answers by dropping the request, not refusing it.
constexpr int connect_seconds = 10;

// Sets the timeout that a blocking connect(2) honours on Linux, and that sends honour after it.
void set_send_timeout(int socket, int seconds) {
    const timeval timeout{seconds, 0};
    ::setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
}

// connect(2) within connect_seconds, finished when a signal cut it short: the connection then
// goes on by itself, and its outcome is the socket's pending error once it can be written.
bool connect_within_timeout(int socket, const sockaddr* address, socklen_t size) {
    if (::connect(socket, address, size) == 0) return true;
    if (errno == EINPROGRESS || errno == EAGAIN) errno = ETIMEDOUT;
    if (errno != EINTR) return false;
    pollfd out{socket, POLLOUT, 0};
    int ready;
    while ((ready = ::poll(&out, 1, connect_seconds * 1000)) < 0)
        if (errno != EINTR) return false;
    if (ready == 0) {
        errno = ETIMEDOUT;
        return false;
    }
    int error = 0;
    socklen_t error_size = sizeof error;
    if (::getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &error_size) != 0) return false;
    errno = error;
    return error == 0;
}

bool connect_to(int socket, const sockaddr* address, socklen_t size) {
    set_send_timeout(socket, connect_seconds);
    const bool connected = connect_within_timeout(socket, address, size);
    const int saved = errno;
    set_send_timeout(socket, 0);  // a send waits for the caller as long as it takes
    errno = saved;
    return connected;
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
