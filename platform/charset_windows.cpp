// SPDX-License-Identifier: MIT
// Conversions on Windows: none. The system's code page conversions know no transliteration like
// iconv's, so a Windows import would make other bytes than a Linux one from the same files;
// velmora-quotes on Windows checks data files, and import says it cannot convert.

#include "platform/charset.hpp"

#include <cerrno>

namespace charset {

Conversion open(const char*, const char*) {
    errno = ENOSYS;
    return nullptr;
}

std::size_t convert(Conversion, char**, std::size_t*, char**, std::size_t*) {
    errno = EBADF;
    return static_cast<std::size_t>(-1);
}

void close(Conversion) {}

}  // namespace charset
