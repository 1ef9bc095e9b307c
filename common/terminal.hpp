#pragma once
// The ECMA-48 control sequences that both programs send. Each operation writes its bytes in one
// print. Coordinates count from 1 and the column comes first, as on the screen layouts.

#include <cstdint>

namespace terminal {

// CUP: cursor to (column, row); sends "\e[row;columnH".
void goto_xy(std::int16_t column, std::int16_t row);

// SGR 0: default colours, bold off.
void reset_attributes();

// SGR 40 then ED 2: a black background first, so the cleared screen is black.
void clear_screen();

// EL: erase from the cursor to the end of its row.
void clear_to_eol();

}  // namespace terminal
