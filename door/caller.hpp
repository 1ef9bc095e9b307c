// SPDX-License-Identifier: MIT
#pragma once
// What the board says of the caller, as one value that every caller-file reader fills: the
// name, the line, the encoding, the terminal and the time by which the caller must be gone. The
// door takes each fact from this value, never from a file, so that a new format is one reader
// (or one row of the table formats) and nothing else.
//
// All zero is what a board that says nothing gets, which is the door as it always was: no name,
// standard input and output, CP437, ANSI laid out for 80 columns, and no time limit.

#include <cstddef>
#include <cstdint>

namespace door {

// The longest name kept, in bytes that are shown; the rest of its line is skipped.
inline constexpr std::size_t longest_name = 49;

// What the board says of the caller's terminal. Zero is what a board that says nothing gets:
// ANSI, laid out for 80 columns.
struct Terminal {
    bool text_only;       // no ANSI: plain lines of ASCII, nothing redrawn
    std::int16_t columns; // the stated width; 0 when the caller file states none
};

// Where the caller file says the caller is.
enum class LineKind {
    standard_streams,  // the door's standard input and output, where it starts
    socket,            // the socket `socket`; a file that names one that is none is refused
    socket_if_one,     // the socket `socket` when it is one; else the standard streams, logged
};

struct CallerLine {
    LineKind kind;
    std::intptr_t socket;           // the descriptor or handle; -1 where the file holds no number
    char stated[longest_name + 1];  // socket_if_one: the file's text for it, for the log
};

// What the door sends the caller's terminal.
enum class Encoding { cp437, utf8 };

struct Caller {
    char name[longest_name + 1];  // in CP437, control bytes dropped, NUL-terminated
    CallerLine line;
    Encoding encoding;
    Terminal terminal;
    bool has_logoff;              // whether the file says when the caller must be gone
    std::int64_t logoff;          // then, in seconds since 1970-01-01 00:00 UTC
};

}  // namespace door
