// SPDX-License-Identifier: MIT
#pragma once
// The ASCII character classes, whatever the locale: names, settings and quote files are bytes,
// and a locale's classes would make a byte above 127 a letter on one board and not on the next.

#include <cstddef>
#include <string_view>

namespace text {

constexpr bool is_lower(int byte) { return byte >= 'a' && byte <= 'z'; }
constexpr bool is_upper(int byte) { return byte >= 'A' && byte <= 'Z'; }
constexpr bool is_letter(int byte) { return is_lower(byte) || is_upper(byte); }
constexpr bool is_digit(int byte) { return byte >= '0' && byte <= '9'; }
constexpr bool is_alphanumeric(int byte) { return is_letter(byte) || is_digit(byte); }

// White space as formatted input skips it: blank, tab, LF, VT, FF, CR.
constexpr bool is_space(int byte) {
    return byte == ' ' || (byte >= '\t' && byte <= '\r');
}

// A printing byte that is neither a letter nor a digit.
constexpr bool is_punctuation(int byte) {
    return byte >= 0x21 && byte <= 0x7E && !is_alphanumeric(byte);
}

constexpr char to_upper(char byte) {
    return is_lower(byte) ? static_cast<char>(byte - 'a' + 'A') : byte;
}
constexpr char to_lower(char byte) {
    return is_upper(byte) ? static_cast<char>(byte - 'A' + 'a') : byte;
}

// Whether two texts are the same but for the case of their ASCII letters.
constexpr bool equal_ignoring_case(std::string_view one, std::string_view other) {
    if (one.size() != other.size()) return false;
    for (std::size_t at = 0; at < one.size(); ++at)
        if (to_lower(one[at]) != to_lower(other[at])) return false;
    return true;
}

}  // namespace text
