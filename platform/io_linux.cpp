// SPDX-License-Identifier: MIT
// Reads and writes on Linux. A signal handler that returns (SIGWINCH, say, in a test harness)
// makes a slow read or write fail with EINTR; every read and write of the platform is retried
// here.

#include "platform/io.hpp"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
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

namespace {

// Writes every byte with put, one write(2) or send(2).
template <typename Put>
bool put_all(int file, const void* bytes, std::size_t size, Put put) {
    const char* at = static_cast<const char*>(bytes);
    std::size_t sent = 0;
    while (sent < size) {
        const ssize_t written = put(file, at + sent, size - sent);
        if (written > 0) {
            sent += static_cast<std::size_t>(written);
        } else if (written < 0 && errno == EINTR) {
            continue;
        } else if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // A board may hand over a non-blocking socket: wait until it takes bytes again.
            pollfd out{file, POLLOUT, 0};
            ::poll(&out, 1, -1);
        } else {
            if (written == 0) errno = ENOSPC;
            return false;
        }
    }
    return true;
}

}  // namespace

bool write_all(int file, const void* bytes, std::size_t size) {
    return put_all(file, bytes, size, [](int to, const char* from, std::size_t count) {
        return ::write(to, from, count);
    });
}

bool send_all(int socket, const void* bytes, std::size_t size) {
    return put_all(socket, bytes, size, [](int to, const char* from, std::size_t count) {
        return ::send(to, from, count, MSG_NOSIGNAL);
    });
}

ssize_t receive_some(int socket, void* into, std::size_t size, Receive how) {
    const int flags = how == Receive::waiting ? 0
                      : how == Receive::peek  ? MSG_DONTWAIT | MSG_PEEK
                                              : MSG_DONTWAIT;
    for (;;) {
        const ssize_t count = ::recv(socket, into, size, flags);
        if (count >= 0) return count;
        if (errno == EINTR) continue;
        if (how != Receive::waiting || (errno != EAGAIN && errno != EWOULDBLOCK)) return -1;
        // A board may hand over a non-blocking socket: wait until something comes.
        pollfd in{socket, POLLIN, 0};
        ::poll(&in, 1, -1);
    }
}

void write_without_waiting(int file, std::string_view text) {
    // The descriptor's flags are shared with whoever else holds the line, so non-blocking mode
    // lasts only for this one write.
    const int flags = ::fcntl(file, F_GETFL);
    if (flags < 0) return;
    if (!(flags & O_NONBLOCK)) ::fcntl(file, F_SETFL, flags | O_NONBLOCK);
    [[maybe_unused]] const ssize_t written = ::write(file, text.data(), text.size());
    if (!(flags & O_NONBLOCK)) ::fcntl(file, F_SETFL, flags);
}

}  // namespace io
