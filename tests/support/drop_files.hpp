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

// One caller's drop file in each table format, as a board writes it.

// DOOR32.SYS, 11 lines: 1 the comm type, 2 the socket handle, 6 the real name, 7 the handle,
// 9 the minutes left, 10 the emulation.
inline const Lines door32_sys = {
    "2", "5", "38400", "Velmora Test BBS", "42", "JANE SMITH", "ZEROCOOL", "110", "90", "1", "3",
};

// DOOR.SYS, 52 lines: 10 the full name, 18 the seconds left, 19 the minutes left, 20 the graphics
// mode, 36 the alias.
inline const Lines door_sys = {
    "COM0:", "38400", "8", "3", "38400", "Y", "N", "Y", "Y", "JOHN Q. PUBLIC",
    "Springfield, IL", "217 555-0142", "217 555-0199", "SECRET", "110", "1456", "12/21/26",
    "5400", "90", "GR", "25", "N", "1,2,3", "1", "12/31/99", "42", "Z", "12", "34", "0", "9999",
    "07/04/70", "/bbs/data/", "/bbs/msgs/", "The Sysop", "NIGHTOWL", "00:00", "Y", "N", "Y", "7",
    "0", "12/21/26", "13:00", "21:15", "32768", "0", "1024", "2048", "Likes quotes", "0", "17",
};

// DORINFO1.DEF, 13 lines: 2 the sysop's first name, 7 and 8 the caller's first and last name,
// 10 the graphics, 12 the minutes left.
inline const Lines dorinfo_def = {
    "VELMORA TEST BBS", "THE", "SYSOP", "COM0", "38400 BAUD,N,8,1", "0", "JOSE", "CANSECO",
    "MIDDLETOWN NY", "1", "10", "60", "-1",
};

// CHAIN.TXT, 31 lines: 2 the handle, 3 the real name, 9 the columns, 14 ANSI, 16 the seconds
// left.
inline const Lines chain_txt = {
    "27", "EDITOR", "BOB MARX", "0", "25", "M", "100", "12/22/26", "80", "25", "255", "0", "0",
    "1", "0", "5400", "/bbs/gfiles/", "/bbs/data/", "261222.LOG", "BBS.LOG", "38400", "0",
    "Velmora Test BBS", "THE SYSOP", "47000", "0", "1079", "19", "2", "2", "8N1",
};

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
