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

// What a text screen must not send: every byte printable ASCII, or a CR LF line end. Empty when
// so, else each offending byte and where it stands.
inline std::string faults_of_text(std::string_view output) {
    std::string faults;
    for (std::size_t at = 0; at < output.size(); ++at) {
        const unsigned char byte = static_cast<unsigned char>(output[at]);
        const bool line_end = (byte == '\r' && at + 1 < output.size() && output[at + 1] == '\n') ||
                              (byte == '\n' && at > 0 && output[at - 1] == '\r');
        if (!line_end && (byte < 0x20 || byte >= 0x7F))
            faults += "byte " + std::to_string(byte) + " at " + std::to_string(at) + "\n";
    }
    return faults;
}

// Every frame of the door's key prompt ends by moving back over its 13 columns (CUB 13).
constexpr std::string_view frame_end = "\e[13D";

}  // namespace support
