// SPDX-License-Identifier: MIT
#pragma once
// Reads and writes on file descriptors. Each is retried here when a signal interrupts it (EINTR),
// so no caller needs a loop of its own for a read, a write, a receive or a send. The other calls
// a signal can cut short are retried where they are made: the open of a file that may be a FIFO (files), and the
// polls that wait for a key or for the reader at the end (console).

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <sys/types.h>

namespace io {

// A program's standard streams, named here once. The caller's line is the console's to choose
// (console::attach); these are for what a program says to its own operator or reads from a pipe.
constexpr int standard_input = 0;
constexpr int standard_output = 1;
constexpr int standard_error = 2;

// read(2): the bytes read, 0 at the end, -1 with errno on failure.
ssize_t read_some(int file, void* into, std::size_t size);

// write(2) once: the bytes written, -1 with errno on failure.
ssize_t write_some(int file, const void* bytes, std::size_t size);

// pread(2) at offset, as read_some.
ssize_t read_at(int file, void* into, std::size_t size, std::int64_t offset);

// Writes every byte. A descriptor that is non-blocking and full is waited on with poll. False
// when a write failed for good; errno says why (a write that took nothing counts as ENOSPC).
bool write_all(int file, const void* bytes, std::size_t size);
inline bool write_all(int file, std::string_view text) {
    return write_all(file, text.data(), text.size());
}

// recv(2) on a socket: the bytes received, 0 at the end, -1 with errno on failure. How it waits:
enum class Receive {
    waiting,  // until bytes or the end come, on a non-blocking socket too
    at_once,  // not at all: -1 with EAGAIN when nothing is there
    peek,     // not at all, and the bytes stay in the socket for the next receive
};
ssize_t receive_some(int socket, void* into, std::size_t size, Receive how);

// Sends every byte on a socket, as write_all writes, and never raises SIGPIPE: a closed socket
// is a false with EPIPE.
bool send_all(int socket, const void* bytes, std::size_t size);

// One attempt that never waits, for the last words of a program a signal ends: whatever the
// descriptor takes at once. Safe in a signal handler.
void write_without_waiting(int file, std::string_view text);

}  // namespace io
