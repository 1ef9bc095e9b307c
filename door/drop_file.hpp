// SPDX-License-Identifier: MIT
#pragma once
// Drop files: what the file the board wrote for this logon says of the caller (the name, where
// the caller is, the terminal, the time left), by one reader that follows a table of layouts
// chosen by the file's base name.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "door/caller.hpp"

namespace door::drop_file {

using door::longest_name;

// How a format says whether the caller's terminal has ANSI.
enum class AnsiMark : unsigned char {
    number,   // 0 is none (ASCII, TTY); any other number has it (ANSI, Avatar, RIP)
    letters,  // DOOR.SYS: GR has it; NG and 7E (a 7-bit caller) do not
};

// Where a format keeps what the door reads. Lines count from 1; 0 means none.
struct DropFileLayout {
    std::string_view pattern;  // the base name in upper case; '?' stands for one of 1-9, A-Z
    int name_line = 0;         // the name
    int fallback_line = 0;     // used instead when the name's line is empty or missing
    int joined_line = 0;       // added behind the name, with one blank when both are not empty
    int comm_type_line = 0;    // DOOR32.SYS: the kind of line (0 local, 1 serial, 2 telnet)
    int handle_line = 0;       // DOOR32.SYS: the open line's handle, for comm types 1 and 2
    int ansi_line = 0;         // whether the terminal has ANSI, as ansi_mark says
    AnsiMark ansi_mark = AnsiMark::number;
    int columns_line = 0;      // the terminal's width in columns
    int time_left_line = 0;    // the time the caller has left, in units of time_unit seconds
    int time_unit = 1;
};

// The layout for a drop file at path, by its base name in any case. Every name that fits no
// format takes the name from line 2 and nothing else.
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
    LineText name, fallback, joined, comm_type, handle, ansi, columns, time_left;
};

// Takes the next bytes of the file as DOS text: CR dropped, Ctrl-Z ends the file, LF ends a
// line. Every other control byte (0x00-0x1F) and DEL is dropped too, and does not count toward
// longest_name. False once nothing more is needed.
bool take_bytes(DropFileLines& lines, const char* bytes, std::size_t count);

// The name from what was kept, NUL-terminated in name (longest_name + 1 bytes). A file that
// ended before the name's line gives an empty name.
void compose_name(const DropFileLines& lines, char* name);

// The caller from what was kept: the name; the line (a DOOR32.SYS's comm type 2 with a handle
// other than 0 is a socket if it is one, anything else the standard streams); the terminal; and,
// with a time left, the time of logoff counted from `now` (seconds since 1970-01-01 00:00 UTC).
// A field that is missing, empty or no value of its range says nothing: ANSI, no width, no limit.
// The encoding is CP437, as boards write these files.
void compose_caller(const DropFileLines& lines, std::int64_t now, Caller& caller);

// Reads the open file into lines, which hold their layout. False, with errno, when a read
// failed.
bool read_lines(int file, DropFileLines& lines);

}  // namespace door::drop_file
