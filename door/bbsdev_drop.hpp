// SPDX-License-Identifier: MIT
#pragma once
// BBSDEV.DRP, the drop file in which the board states the caller's line and encoding itself:
// UTF-8 text, one value per line, 19 lines in version 1.0. Every line is checked against the
// format's rule, and a file that breaks one is refused with the line and the reason, never read
// around: a door that guesses at a line or an encoding shows garbage or talks to nobody.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "door/caller.hpp"

namespace door::bbsdev_drop {

// The longest file read. A version 1.0 file is a few hundred bytes; a later minor version may
// append lines, and this leaves them room.
inline constexpr std::size_t longest_file = 16384;

// The lines version 1.0 has; a higher minor version may append more, which are not read.
inline constexpr int line_count = 19;

// Whether the file's first bytes are a BBSDEV.DRP's: an optional UTF-8 byte-order mark (so
// that the reader can refuse it by name), line 1 a MAJOR.MINOR version of digits, line 2 one of
// the format's line types in lower case. None of the other drop files starts that way: DOOR32.SYS
// has a bare comm-type digit on line 1, DOOR.SYS a COM port, CHAIN.TXT a user number, DORINFO a
// board name followed by the sysop's first name.
bool looks_like(std::string_view start);

// What the door sends the caller's terminal.
using door::Encoding;

// Why a file was refused: its line (0 for the file as a whole) and the reason, NUL-terminated,
// which names the value where the value is the fault ("encoding 'KOI8-R' is not one the door
// sends").
struct Refusal {
    int line;
    char reason[160];
};

// Reads a whole file. `now` is the wall clock's time in seconds since 1970-01-01 00:00 UTC, which
// a time of logoff must lie after. Times are 64 bits wide, also where time_t is not.
// True with caller filled: the line (local and stdio are the standard streams, socket the
// descriptor of line 3), the alias, the terminal (ANSI from line 8, the width from line 6), the
// time of logoff and the encoding. False with refusal filled and caller untouched.
bool parse(std::string_view file, std::int64_t now, Caller& caller, Refusal& refusal);

// A name in UTF-8 as the door shows it, NUL-terminated in cp437 (longest_name + 1 bytes): a
// character CP437 has becomes its byte, a letter CP437 lacks its plain form where there is one
// (`Ł` as `L`, `Œ` as `OE`), anything else `?`; control characters (C0, DEL, C1) are dropped, so
// that nothing of a name can steer the terminal. The name must be valid UTF-8.
void name_in_cp437(std::string_view utf8, char* cp437);

// Seconds since 1970-01-01 00:00 UTC for an RFC 3339 time in UTC (`2026-08-29T20:00:00Z`, with
// optional fractional seconds, which are dropped); false for any other text.
bool utc_time(std::string_view text, std::int64_t& seconds);

}  // namespace door::bbsdev_drop
