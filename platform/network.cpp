// SPDX-License-Identifier: MIT
#include "platform/network.hpp"

#include <cerrno>

namespace network {

console::Handle connect_to_local_port(std::uint16_t port) {
    const console::Handle ipv4 = connect_to_loopback(Family::ipv4, port);
    if (ipv4 >= 0) return ipv4;
    const int ipv4_error = errno;
    const console::Handle ipv6 = connect_to_loopback(Family::ipv6, port);
    // The IPv4 reason is the one to tell when this machine has no IPv6 at all.
    if (ipv6 < 0 && (errno == EAFNOSUPPORT || errno == EADDRNOTAVAIL)) errno = ipv4_error;
    return ipv6;
}

}  // namespace network
