// SPDX-License-Identifier: MIT
#pragma once
// The bytes read from the caller's line and not yet taken as keys or typed lines, for every
// platform's console: one buffer in static storage, emptied when a new line is attached.

#include <cstddef>

namespace held_input {

// Whether a byte is held.
bool any();

// Forgets every held byte.
void clear();

// Holds bytes after those held already, as many as there is room for.
void hold(const void* bytes, std::size_t count);

// The buffer, emptied, for a read of at most `most` bytes (cut to the room there is); say what
// came with filled.
char* empty_for_read(std::size_t& most);
void filled(std::size_t count);

// Takes the next held byte, 0 to 255; only when one is held.
int take();

// Hands a byte back, in front of the rest; the last held byte gives way when the buffer is full.
void unread(int byte);

// Takes held bytes into `into`, up to `size` of them or through the first line feed; the count.
std::size_t take_line(char* into, std::size_t size);

}  // namespace held_input
