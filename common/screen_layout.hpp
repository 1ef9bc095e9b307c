// SPDX-License-Identifier: MIT
#pragma once
// Where the fancy display puts things on the 80 x 25 screen, for a quote of n line feeds. The
// door draws with these rows, and velmora-quotes checks with them what fits.

#include <algorithm>

namespace screen_layout {

inline constexpr int screen_rows = 25;
// A line of 80 columns leaves the cursor past the edge, and on a terminal that wraps there at
// once its line end adds an empty row.
inline constexpr int max_columns = 79;

namespace fancy {

// The title box takes rows 1 to 3; the quote starts below it.
inline constexpr int title_row = 1;
inline constexpr int quote_row = 4;
// The caller box: its top border right below the quote's last line, its text, its bottom border.
constexpr int caller_box_row(int n) { return n + quote_row; }
constexpr int caller_text_row(int n) { return n + quote_row + 1; }
// The time and date panel: its top row on the caller box's bottom border, its middle row, and
// its bottom row, which ends with a line feed.
constexpr int panel_top_row(int n) { return n + quote_row + 2; }
constexpr int panel_middle_row(int n) { return n + quote_row + 3; }
constexpr int panel_bottom_row(int n) { return n + quote_row + 4; }
// Where the cursor goes after the quote, and where it waits for the key prompt's line feed.
constexpr int after_quote_row(int n) { return n + quote_row + 4; }
constexpr int end_row(int n) { return n + quote_row + 7; }

// The row the cursor stands on when the display of a quote with n line feeds ends. A line feed
// sent on the last row scrolls the screen, so the layout holds only while this row exists.
constexpr int last_row(int n, bool time_date, bool pause_after) {
    int row = caller_box_row(n) + 2;  // the caller box's bottom border
    if (time_date) row = std::max(row, panel_bottom_row(n) + 1);  // after the panel's line feed
    int cursor = end_row(n);
    if (pause_after) ++cursor;  // the key prompt's row, after its line feed
    ++cursor;                   // the display's last line feed
    return std::max(row, cursor);
}

// The most line feeds a quote may hold for the fancy display to fit the screen.
constexpr int max_line_feeds(bool time_date, bool pause_after) {
    int n = 0;
    while (last_row(n + 1, time_date, pause_after) <= screen_rows) ++n;
    return n;
}

static_assert(max_line_feeds(false, false) == 13);
static_assert(max_line_feeds(true, true) == 12);

}  // namespace fancy
}  // namespace screen_layout
