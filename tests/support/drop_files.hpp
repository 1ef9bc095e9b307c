// SPDX-License-Identifier: MIT
#pragma once
// Drop files for the tests: made from lines as boards write them (DOS text, CR LF), or read as a
// real board wrote them (drop-files/, for a test program built with VELMORA_DROP_FILES).

#include <cstddef>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace support {

using Lines = std::vector<std::string>;

// DOS text, as boards write drop files: every line ended by CR LF.
inline std::string dos_text(const Lines& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
}

// The lines with line `number` (counted from 1) replaced.
inline Lines with_line(Lines lines, std::size_t number, std::string text) {
    lines.at(number - 1) = std::move(text);
    return lines;
}

// The first `count` lines only.
inline Lines first_lines(const Lines& lines, std::size_t count) {
    return {lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(count)};
}

// A CR LF text with line `number` (counted from 1) replaced.
inline std::string with_dos_line(const std::string& text, std::size_t number,
                                 const std::string& value) {
    std::size_t start = 0;
    for (std::size_t line = 1; line < number; ++line) start = text.find("\r\n", start) + 2;
    return text.substr(0, start) + value + text.substr(text.find("\r\n", start));
}

#ifdef VELMORA_DROP_FILES
// A board's file as it wrote it, by its path under drop-files/.
inline std::string board_file(const std::string& name) {
    std::ifstream file(std::string(VELMORA_DROP_FILES) + "/" + name, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}
#endif

}  // namespace support
