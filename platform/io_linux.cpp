// SPDX-License-Identifier: MIT
// Reads and writes on Linux. A signal handler that returns (SIGWINCH, say, in a test harness)
// makes a slow read or write fail with EINTR; every read and write of the platform is retried
// here.

#include "platform/io.hpp"

#include <cerrno>
#include <poll.h>
#include <unistd.h>

namespace io {

ssize_t read_some(int file, void* into, std::size_t size) {
    ssize_t count;
    do count = ::read(file, into, size);
    while (count < 0 && errno == EINTR);
    return count;
}

ssize_t write_some(int file, const void* bytes, std::size_t size) {
    ssize_t count;
    do count = ::write(file, bytes, size);
    while (count < 0 && errno == EINTR);
    return count;
}

ssize_t read_at(int file, void* into, std::size_t size, std::int64_t offset) {
    ssize_t count;
    do count = ::pread(file, into, size, static_cast<off_t>(offset));
    while (count < 0 && errno == EINTR);
    return count;
}

bool write_all(int file, const void* bytes, std::size_t size) {
    const char* at = static_cast<const char*>(bytes);
    std::size_t sent = 0;
    while (sent < size) {
        const ssize_t written = ::write(file, at + sent, size - sent);
        if (written > 0) {
            sent += static_cast<std::size_t>(written);
        } else if (written < 0 && errno == EINTR) {
            continue;
        } else if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // A descriptor may be non-blocking: wait until it takes bytes again.
            pollfd out{file, POLLOUT, 0};
            ::poll(&out, 1, -1);
        } else {
            if (written == 0) errno = ENOSPC;
            return false;
        }
    }
    return true;
}

}  // namespace io
