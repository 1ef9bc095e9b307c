// SPDX-License-Identifier: MIT
#pragma once
// Numbers in plain decimal: written, as "%d" prints them, into a buffer of their own for texts
// put together from pieces; and read from a command line's value.

#include <charconv>
#include <cstddef>
#include <string_view>

#include "text/ascii.hpp"

namespace text {

// The whole of text as a plain decimal number from 0 to most: digits only, no sign, no blank.
// False, with value untouched, for anything else.
constexpr bool read_decimal(std::string_view text, long most, long& value) {
    if (text.empty()) return false;
    long read = 0;
    for (const char digit : text) {
        if (!is_digit(digit)) return false;
        // Checked before the step, so that no `most` can make it overflow.
        if (read > most / 10 || read * 10 > most - (digit - '0')) return false;
        read = read * 10 + (digit - '0');
    }
    value = read;
    return true;
}

class Decimal {
public:
    explicit Decimal(long long value)
        : size_(static_cast<std::size_t>(std::to_chars(digits_, digits_ + sizeof digits_, value).ptr -
                                         digits_)) {}
    std::string_view view() const { return {digits_, size_}; }
    operator std::string_view() const { return view(); }

private:
    char digits_[21];  // the 19 digits of the longest long long, a sign, and room to spare
    std::size_t size_;
};

}  // namespace text
