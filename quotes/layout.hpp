#pragma once
// What the door's screen leaves room for, worked out from the way door/fancy.cpp,
// door/time_date.cpp and door/key_prompt.cpp draw it, and how often the door picks each file.

#include <algorithm>
#include <cstdint>

namespace quotes {

inline constexpr int screen_rows = 25;
// A line of 80 columns leaves the cursor past the edge, and on a terminal that wraps there at
// once its line end adds an empty row.
inline constexpr int max_columns = 79;

// The row the cursor stands on when the fancy display of a quote with n line feeds ends. A line
// feed sent on the last row scrolls the screen, so the layout holds only while this row exists.
constexpr int fancy_end_row(int n, bool time_date, bool pause_after) {
    int row = n + 4;                                // the quote's last line
    row = std::max(row, n + 6);                     // the caller box's bottom border
    if (time_date) row = std::max(row, n + 9);      // the panel's bottom row, then its line feed
    int cursor = n + 11;                            // placed there after the quote
    if (pause_after) ++cursor;                      // the key prompt's row, after its line feed
    ++cursor;                                       // the display's last line feed
    return std::max(row, cursor);
}

// The most line feeds a quote may hold for the fancy display to fit the screen.
constexpr int max_line_feeds(bool time_date, bool pause_after) {
    int n = 0;
    while (fancy_end_row(n + 1, time_date, pause_after) <= screen_rows) ++n;
    return n;
}

static_assert(max_line_feeds(false, false) == 13);
static_assert(max_line_feeds(true, true) == 12);

// How many of the 32768 first draws of the door's generator pick data file `number` when
// file_count is `count`: the draw modulo the count, which takes the sign of the draw.
constexpr int draws_picking(int number, int count) {
    const int files = count < 0 ? -count : count;
    if (files == 0 || number < 0 || number >= files) return 0;
    return 32768 / files + (number < 32768 % files ? 1 : 0);
}
inline constexpr int generator_draws = 32768;

// The door's position is (q1 * 32767 + q2) modulo the file's length with q1 and q2 below
// 32767, so it never reaches beyond this many bytes.
inline constexpr std::int64_t reachable_bytes = std::int64_t{32767} * 32767;

}  // namespace quotes
