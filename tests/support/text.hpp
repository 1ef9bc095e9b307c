// SPDX-License-Identifier: MIT
#pragma once
// Small helpers for what the programs send, shared by the tests.

#include <cstddef>
#include <string>
#include <string_view>

namespace support {

// How often part occurs in text; occurrences may overlap.
inline std::size_t count_of(std::string_view text, std::string_view part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != text.npos; at = text.find(part, at + 1)) ++count;
    return count;
}

// The text with each line feed as CR LF, as the door sends a line end to the caller.
inline std::string crlf(std::string_view text) {
    std::string bytes;
    for (char byte : text) {
        if (byte == '\n') bytes += '\r';
        bytes += byte;
    }
    return bytes;
}

// Every frame of the door's key prompt ends by moving back over its 13 columns (CUB 13).
constexpr std::string_view frame_end = "\e[13D";

}  // namespace support
