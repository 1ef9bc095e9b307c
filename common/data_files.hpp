// SPDX-License-Identifier: MIT
#pragma once
// The quote data files VELMORA.0 and up, as the door reads them and velmora-quotes checks and
// writes them: a ring of quotes divided by marks, read through one window from a random position.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "text/decimal.hpp"

namespace data_files {

// The door reads at most this many bytes of a data file per logon.
inline constexpr std::size_t window_size = 4096;
// What divides the quotes.
inline constexpr char quote_mark = '#';

inline constexpr std::string_view name_stem = "VELMORA.";

// "VELMORA.%d": the name of data file `number`, NUL-terminated.
struct FileName {
    char text[sizeof "VELMORA.-32768"];
    explicit FileName(long number) : text{} {
        const text::Decimal digits(number);
        const std::string_view number_text = digits;
        name_stem.copy(text, name_stem.size());
        number_text.copy(text + name_stem.size(), number_text.size());
    }
    operator std::string_view() const { return text; }
};

// The door's generator gives draws of 0 to 32767.
inline constexpr int generator_draws = 32768;

// The number of the data file that the door's first draw picks: the draw modulo file_count,
// which must not be 0, in 16 bits and with the sign of the draw.
constexpr std::int16_t file_number(std::int16_t draw, std::int16_t file_count) {
    return static_cast<std::int16_t>(draw % file_count);
}

// How many of the generator's first draws pick data file `number` when file_count is `count`.
constexpr int draws_picking(int number, int count) {
    const int files = count < 0 ? -count : count;
    if (files == 0 || number < 0 || number >= files) return 0;
    return generator_draws / files + (number < generator_draws % files ? 1 : 0);
}

// The byte offset in a data file of `length` bytes (above 0) that the door's draws r1 and r2
// select: each draw scaled to 0 to 32766 in 32-bit arithmetic, kept in 16 bits, then
// (q1 * 32767 + q2) modulo the length.
constexpr std::int64_t quote_position(int r1, int r2, std::int64_t length) {
    const std::int16_t q1 = static_cast<std::int16_t>(r1 * 32767 / 32768);
    const std::int16_t q2 = static_cast<std::int16_t>(r2 * 32767 / 32768);
    return (std::int64_t{q1} * 32767 + q2) % length;
}

// How far into a data file the door's positions reach: one past the largest offset that
// quote_position gives, so that a longer file's bytes from here on are never a position.
inline constexpr std::int64_t reachable_bytes =
    quote_position(generator_draws - 1, generator_draws - 1, INT64_MAX) + 1;
static_assert(reachable_bytes == std::int64_t{32767} * 32767);

}  // namespace data_files
