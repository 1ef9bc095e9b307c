// SPDX-License-Identifier: MIT
#pragma once
// The ECMA-48 control sequences that both programs send. Each operation writes its bytes in one
// print. Coordinates count from 1 and the column comes first, as on the screen layouts.

#include <cstdint>

namespace terminal {

// CUP: cursor to (column, row); sends "\e[row;columnH".
void goto_xy(std::int16_t column, std::int16_t row);

// SGR 0: default colours, bold off.
void reset_attributes();

// SGR 40 then ED 2: a black background first, so the cleared screen is black. The cursor stays
// where it was, except on a PC's ANSI, which homes it.
void clear_screen();

// CUP without parameters: the cursor to the top left; sends "\e[H".
void home_cursor();

// EL: erase from the cursor to the end of its row.
void clear_to_eol();

}  // namespace terminal
