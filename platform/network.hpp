// SPDX-License-Identifier: MIT
#pragma once
// A connection to a port on this machine, for a board that listens and has the door connect
// back to it for the caller's line. One implementation file per platform.

#include <cstdint>

#include "platform/console.hpp"

namespace network {

// Connects a stream socket to port on the IPv4 loopback address, or on the IPv6 one when that
// fails: the socket's handle, for console::attach_socket, or -1 with errno (ECONNREFUSED when
// nothing listens on either).
console::Handle connect_to_local_port(std::uint16_t port);

// The system's part: one connection to port on the loopback address of one family, as above.
enum class Family { ipv4, ipv6 };
console::Handle connect_to_loopback(Family family, std::uint16_t port);

}  // namespace network
