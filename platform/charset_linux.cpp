// SPDX-License-Identifier: MIT
// Conversions on Linux: the C library's iconv.

#include "platform/charset.hpp"

#include <iconv.h>

namespace charset {
namespace {

const iconv_t failed = reinterpret_cast<iconv_t>(-1);

}  // namespace

Conversion open(const char* to, const char* from) {
    const iconv_t conversion = ::iconv_open(to, from);
    return conversion == failed ? nullptr : conversion;
}

std::size_t convert(Conversion conversion, char** in, std::size_t* in_left, char** out,
                    std::size_t* out_left) {
    return ::iconv(static_cast<iconv_t>(conversion), in, in_left, out, out_left);
}

void close(Conversion conversion) {
    if (conversion) ::iconv_close(static_cast<iconv_t>(conversion));
}

const char* none_here() { return nullptr; }

}  // namespace charset
