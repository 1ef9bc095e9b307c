// SPDX-License-Identifier: MIT
#include "platform/network.hpp"

#include <cerrno>

namespace network {

console::Handle connect_to_local_port(std::uint16_t port) {
    const console::Handle ipv4 = connect_to_loopback(Family::ipv4, port);
    if (ipv4 >= 0) return ipv4;
    const int ipv4_error = errno;
    const console::Handle ipv6 = connect_to_loopback(Family::ipv6, port);
    if (ipv6 >= 0) return ipv6;
    // The reason to tell: IPv4's, unless it was only that nothing listens there and IPv6 has
    // another to tell (a machine without IPv6 has none).
    const int ipv6_error = errno;
    const bool no_ipv6 = ipv6_error == EAFNOSUPPORT || ipv6_error == EADDRNOTAVAIL;
    errno = ipv4_error != ECONNREFUSED || no_ipv6 ? ipv4_error : ipv6_error;
    return -1;
}

}  // namespace network
