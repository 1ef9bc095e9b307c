// SPDX-License-Identifier: MIT
// Reads and writes on Windows, on the system handle behind each C runtime descriptor: the
// runtime's own read and write would turn line ends around in text mode.

#include "platform/io.hpp"

#include <cerrno>

#include "platform/windows_handles.hpp"

namespace io {
namespace {

// One system call moves at most this much; the callers loop for the rest.
constexpr std::size_t largest_transfer = 1u << 30;

DWORD transfer_size(std::size_t size) {
    return static_cast<DWORD>(size < largest_transfer ? size : largest_transfer);
}

// A pipe whose writer is gone, or a file read past its end, is the end of the input.
bool is_end(DWORD error) { return error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF; }

}  // namespace

ssize_t read_some(int file, void* into, std::size_t size) {
    const HANDLE handle = windows_handles::of(file);
    if (handle == INVALID_HANDLE_VALUE) return -1;
    DWORD count = 0;
    if (!::ReadFile(handle, into, transfer_size(size), &count, nullptr)) {
        const DWORD error = ::GetLastError();
        if (is_end(error)) return 0;
        errno = windows_handles::errno_for(error);
        return -1;
    }
    return static_cast<ssize_t>(count);
}

ssize_t write_some(int file, const void* bytes, std::size_t size) {
    const HANDLE handle = windows_handles::of(file);
    if (handle == INVALID_HANDLE_VALUE) return -1;
    DWORD written = 0;
    if (!::WriteFile(handle, bytes, transfer_size(size), &written, nullptr))
        return windows_handles::fail_with_last_error(-1);
    return static_cast<ssize_t>(written);
}

ssize_t read_at(int file, void* into, std::size_t size, std::int64_t offset) {
    const HANDLE handle = windows_handles::of(file);
    if (handle == INVALID_HANDLE_VALUE) return -1;
    if (offset < 0) {
        errno = EINVAL;
        return -1;
    }
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(static_cast<std::uint64_t>(offset));
    at.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(offset) >> 32);
    DWORD count = 0;
    if (!::ReadFile(handle, into, transfer_size(size), &count, &at)) {
        const DWORD error = ::GetLastError();
        if (is_end(error)) return 0;
        errno = windows_handles::errno_for(error);
        return -1;
    }
    return static_cast<ssize_t>(count);
}

bool write_all(int file, const void* bytes, std::size_t size) {
    const HANDLE handle = windows_handles::of(file);
    if (handle == INVALID_HANDLE_VALUE) return false;
    const char* at = static_cast<const char*>(bytes);
    std::size_t sent = 0;
    while (sent < size) {
        DWORD written = 0;
        if (!::WriteFile(handle, at + sent, transfer_size(size - sent), &written, nullptr))
            return windows_handles::fail_with_last_error(false);
        if (written == 0) {
            errno = ENOSPC;
            return false;
        }
        sent += written;
    }
    return true;
}

}  // namespace io
