// SPDX-License-Identifier: MIT
#pragma once
// Numbers read the way formatted "%d" input reads them, over any byte source that offers
// int get() (a byte, or -1 at the end) and void unget(int byte).

#include <cstdint>

#include "text/ascii.hpp"

namespace scan {

using text::is_digit;
using text::is_space;

// Skips white space, then reads an optional sign and decimal digits into value. The byte after
// the number is put back. Returns false, value untouched, when no digit follows. Numbers beyond
// the 16-bit range are held at its nearest end.
template <typename Source>
bool scan_decimal(Source& source, std::int16_t& value) {
    int byte = source.get();
    while (is_space(byte)) byte = source.get();
    const bool negative = byte == '-';
    if (byte == '-' || byte == '+') byte = source.get();
    if (!is_digit(byte)) {
        if (byte >= 0) source.unget(byte);
        return false;
    }
    long magnitude = 0;
    for (; is_digit(byte); byte = source.get())
        if (magnitude <= 32768) magnitude = magnitude * 10 + (byte - '0');
    if (byte >= 0) source.unget(byte);
    const long signed_value = negative ? -magnitude : magnitude;
    value = static_cast<std::int16_t>(signed_value < INT16_MIN   ? INT16_MIN
                                      : signed_value > INT16_MAX ? INT16_MAX
                                                                 : signed_value);
    return true;
}

}  // namespace scan
