// SPDX-License-Identifier: MIT
#include "door/random.hpp"

#include "platform/clock.hpp"

namespace door::generator {
namespace {
std::uint32_t state = 0;
}  // namespace

void srand(std::uint16_t seed) { state = seed; }

std::int16_t rand() {
    state = state * 22695477u + 1u;
    return static_cast<std::int16_t>((state >> 16) & 0x7FFF);
}

void seed_from_clock() { srand(static_cast<std::uint16_t>(wall_clock::now())); }

}  // namespace door::generator
