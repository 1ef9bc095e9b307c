// SPDX-License-Identifier: MIT
#pragma once
// The one way bytes reach the terminal: the caller's line that the console attached (standard
// output unless told otherwise). It is a text stream: every LF leaves as CR LF. Each print
// reaches the far end when it is made, except when the line's output is a regular file: then it
// is block-buffered and flushed at exit.
//
// When a write fails because the line is gone (the caller's pipe or socket closed, a hung-up
// pseudo-terminal), the program ends at once with exit status 1, through exit, so the terminal
// mode is put back.

#include <cstddef>
#include <initializer_list>
#include <string_view>

namespace output {

// Has every wait for a key, and every attach of another line, flush first, and a line that is a
// regular file block-buffered and flushed at exit; call at the start of main (a second call
// changes nothing). Until then every print is sent as it is made.
void open();

// From now on every byte from 0x80 up leaves as the UTF-8 of the CP437 glyph it shows, for a
// terminal that speaks UTF-8. Escape sequences and ASCII are unchanged.
void set_utf8(bool utf8);

// From now on a row end (CR LF) goes wherever a terminal of `columns` columns would wrap to
// the next row: before a glyph that would stand past its last column. For a caller whose
// terminal is wider than the screens are laid out for.
void end_rows_at(int columns);

// Appends text to the pending output without ending the print.
void append(std::string_view text);
void append(char byte);

// Ends a print: sends what is pending, unless standard output is block-buffered.
void end_print();

// One print of one or more pieces.
void print(std::string_view text);
void print(std::initializer_list<std::string_view> pieces);

// Sends everything pending, whatever the buffering. Waits for keys call it first.
void flush();

}  // namespace output
