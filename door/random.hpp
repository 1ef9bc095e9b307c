// SPDX-License-Identifier: MIT
#pragma once
// The door's random numbers: the srand/rand interface over a fixed 32-bit linear congruential
// arithmetic, so that a given clock second always draws the same numbers. The names are the C
// library's, inside their own namespace; the arithmetic is this file's and never the library's.

#include <cstdint>

namespace door::generator {

// The state becomes the seed, its upper 16 bits zero.
void srand(std::uint16_t seed);

// The next draw, 0 to 32767: bits 16 to 30 of state * 22695477 + 1.
std::int16_t rand();

// Seeds with the low 16 bits of the calendar time in seconds. Two seedings in one second give
// the same draws.
void seed_from_clock();

}  // namespace door::generator
