// SPDX-License-Identifier: MIT
#pragma once
// Drop files: the caller's name from the file the board wrote for this logon. Boards write
// several formats that differ only in which lines hold the name, so one reader follows a table
// of layouts chosen by the file's base name.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/console.hpp"

namespace door::drop_file {

// The longest name kept, in bytes that are shown; the rest of its line is skipped.
inline constexpr std::size_t longest_name = 49;

// Where a format keeps the name. Lines count from 1; 0 means none.
struct DropFileLayout {
    std::string_view pattern;  // the base name in upper case; '?' stands for one of 1-9, A-Z
    int name_line;             // the name
    int fallback_line;         // used instead when the name's line is empty or missing
    int joined_line;           // added behind the name, with one blank when both are not empty
    int comm_type_line;        // DOOR32.SYS: the kind of line (0 local, 1 serial, 2 telnet)
    int handle_line;           // DOOR32.SYS: the open line's handle, for comm types 1 and 2
};

// The layout for a drop file at path, by its base name in any case. Every name that fits no
// other row (CHAIN.TXT among them) takes the name from line 2.
const DropFileLayout& layout_for(std::string_view path);

// One line of a drop file as far as it is kept.
struct LineText {
    char bytes[longest_name];
    std::size_t size;
};

// What the reader has kept of a file so far. Zero-initialise it and set layout.
struct DropFileLines {
    const DropFileLayout* layout;
    int line;      // lines already ended by a line feed
    bool ended;    // a Ctrl-Z came, or every line the layout needs has been read
    LineText name, fallback, joined, comm_type, handle;
};

// Takes the next bytes of the file as DOS text: CR dropped, Ctrl-Z ends the file, LF ends a
// line. Every other control byte (0x00-0x1F) and DEL is dropped too, so that nothing in a name
// can steer the caller's terminal; dropped bytes do not count toward longest_name. False once
// nothing more is needed.
bool take_bytes(DropFileLines& lines, const char* bytes, std::size_t count);

// The name from what was kept, NUL-terminated in name (longest_name + 1 bytes). A file that
// ended before the name's line gives an empty name.
void compose_name(const DropFileLines& lines, char* name);

// Where a DOOR32.SYS says the caller is, from what was kept: its comm type and handle as
// numbers, each -1 when its line is missing or holds no plain decimal number.
struct CallerLine {
    int comm_type;
    std::intptr_t handle;
};
CallerLine compose_caller_line(const DropFileLines& lines);

// The socket a DOOR32.SYS names as the caller's line: comm type 2 and a handle that is an open
// socket other than standard input (0); -1 for anything else (handle 0 or one that is no
// socket, comm type 0, every other drop file).
std::intptr_t named_socket(const DropFileLines& lines);

// Reads the open file into lines, which hold their layout. False, with errno, when a read
// failed.
bool read_lines(int file, DropFileLines& lines);

// Reads the open file with the layout into name (longest_name + 1 bytes). False, with errno,
// when a read failed.
bool read_name(int file, const DropFileLayout& layout, char* name);

}  // namespace door::drop_file
