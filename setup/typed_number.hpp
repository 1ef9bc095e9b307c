// SPDX-License-Identifier: MIT
#pragma once
// The number the operator types for the data-file count.

#include <cstdint>

// Reads one decimal number as formatted "%d" input does. On a terminal the operator types a line
// in the terminal's canonical mode with echo; white space and empty lines before the number are
// skipped, the rest of the number's line is discarded, and whatever was typed after that line
// stays for the menu's keys, in order. Otherwise the bytes are read as they come and the byte
// after the number stays for the next key. Returns false, value untouched, when the input holds
// no number there or the caller is gone.
bool read_typed_number(std::int16_t& value);
