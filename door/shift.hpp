// SPDX-License-Identifier: MIT
#pragma once
// Case-dependent colour shifting: each character takes the colour of its character class.

#include <cstdint>

namespace door {

// A row of the colour table, 0 to 4.
using ColorScheme = std::int16_t;

inline constexpr ColorScheme product_scheme = 3;     // the product name before the pause line
inline constexpr ColorScheme long_name_scheme = 4;   // the pause line; quotes for longer names
inline constexpr ColorScheme short_name_scheme = 1;  // quotes for names of at most 5 characters

// Prints text with an SGR before each ASCII letter, digit and mark, chosen by its class; white
// space as a blank (a line feed as a blank and a line feed); a byte from 0x80 up as itself,
// without an SGR; control bytes and DEL not at all. Leaves the last SGR in force. A scheme
// outside 0 to 4 prints nothing.
void print_shifted(const char* text, ColorScheme scheme);

}  // namespace door
