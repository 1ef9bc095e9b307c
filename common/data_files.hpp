#pragma once
// The quote data files VELMORA.0 and up, as the door reads them and velmora-quotes checks and
// writes them: a ring of quotes divided by marks, read through one window from a random position.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/output.hpp"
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

// The door's generator gives draws of 0 to 32767; the file is the first draw modulo file_count,
// which takes the sign of the draw.
inline constexpr int generator_draws = 32768;

// How many of the generator's first draws pick data file `number` when file_count is `count`.
constexpr int draws_picking(int number, int count) {
    const int files = count < 0 ? -count : count;
    if (files == 0 || number < 0 || number >= files) return 0;
    return generator_draws / files + (number < generator_draws % files ? 1 : 0);
}

// The door's position is (q1 * 32767 + q2) modulo the file's length with q1 and q2 below
// 32767, so it never reaches beyond this many bytes.
inline constexpr std::int64_t reachable_bytes = std::int64_t{32767} * 32767;

}  // namespace data_files
