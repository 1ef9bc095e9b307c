// SPDX-License-Identifier: MIT
#pragma once
// Reads and writes on the descriptors a program opens and its standard streams (on Windows the C
// runtime's descriptors, each over its system handle). Each is retried here when a signal
// interrupts it (EINTR), so no caller needs a loop of its own. The caller's line is the
// console's (console::attach), with its own waits and deadlines.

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

// Writes every byte. A descriptor that is non-blocking and full is waited on. False when a write
// failed for good; errno says why (a write that took nothing counts as ENOSPC).
bool write_all(int file, const void* bytes, std::size_t size);
inline bool write_all(int file, std::string_view text) {
    return write_all(file, text.data(), text.size());
}

}  // namespace io
