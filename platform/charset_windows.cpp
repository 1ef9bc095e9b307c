// SPDX-License-Identifier: MIT
// Conversions on Windows: none. The system's code page conversions know no transliteration like
// iconv's, so a Windows import would make other bytes than a Linux one from the same files;
// velmora-quotes on Windows checks data files, and import says what to do instead.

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

const char* none_here() {
    return "not available on Windows, which lacks the charset conversions it needs; import on "
           "Linux (WSL will do) and copy the data file here, or write it in plain ASCII with "
           "each quote below a line holding only #, then run velmora-quotes check";
}

}  // namespace charset
