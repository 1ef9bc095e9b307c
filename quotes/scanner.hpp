// SPDX-License-Identifier: MIT
#pragma once
// One pass over a quote data file, fed in blocks of any size, in constant memory: the faults of
// its display lines, and each quote on the door's ring with how often the door shows it.
//
// The door reads a window of bytes from a random position p, wrapping to the file's start, and
// shows the text between the first two marks in it. So the quote after a mark is picked by the
// positions from the byte after the mark before it up to its own mark: its "picks" are that gap.
// Of those, the door fails where the window ends, or meets a NUL, before the quote's closing mark.

#include <cstddef>
#include <cstdint>

#include "common/data_files.hpp"
#include "common/screen_layout.hpp"

namespace quotes {

// A fault within one display line. A display line runs from a line feed, a mark or the file's
// start to the next line feed or mark; the quote's text restarts in column 1 after a mark.
enum class LineFault : std::uint8_t {
    wide,     // value: its columns, more than the scanner's max_columns
    tab,      // the first tab of the line
    escape,   // the first ESC of the line
    nul,      // the first NUL of the line
    control,  // value: the first other control byte of the line (not tab, LF, CR, ESC, NUL)
    utf8,     // bytes: the first sequence of the line that is well-formed UTF-8
    iac,      // the first 0xFF of the line, which telnet takes for the start of a command
};

struct LineFinding {
    LineFault fault;
    std::int64_t line;  // counted from 1, by line feeds in the file
    std::int64_t value;
    unsigned char bytes[4];
    int byte_count;
};

// One quote of the ring, the bytes between two successive marks.
struct QuoteRecord {
    std::int64_t line;         // where its text begins (its first byte that is not CR or LF)
    std::int64_t opening;      // offset of its opening mark
    std::int64_t length;       // bytes between its marks
    std::int64_t line_feeds;   // what the door's count_lines gives for it
    bool ends_with_line_end;   // its last byte is a line feed (false when it is empty)
    bool blank;                // it holds nothing but line ends, or nothing: no text to show
    std::int64_t picks;        // positions that select it: the quote before it and its mark
    std::int64_t shown;        // of those, the positions where the door shows it
    std::int64_t window_fails; // of those, the positions where it and the quote before it don't
                               // fit one window
};

// Where the scanner reports; either function may be null.
struct ScanEvents {
    void* context = nullptr;
    void (*line_finding)(void* context, const LineFinding& finding) = nullptr;
    // Quotes that are blank, have more line feeds than allowed, lack a final line end, or fail
    // with the quote before them; every quote when the settings ask for all.
    void (*quote)(void* context, const QuoteRecord& quote) = nullptr;
};

struct ScanSettings {
    // The door's window; tests use small ones to reach every case.
    std::size_t window = data_files::window_size;
    int max_columns = screen_layout::max_columns;
    std::int64_t max_line_feeds = INT64_MAX;
    bool every_quote = false;
};

// How far a quote's last NUL lies before its closing mark, when it has none: beyond any window.
inline constexpr std::int64_t no_nul = INT64_MAX / 4;

struct ScanTotals {
    std::int64_t bytes = 0;
    std::int64_t lines = 0;      // line feeds, plus one for a last line without one
    std::int64_t marks = 0;
    std::int64_t mark_line = 0;  // the line of the first mark
    std::int64_t quotes = 0;
    std::int64_t failing = 0;    // positions from which the door finds no quote
    // The most and the least often shown quotes, the first in the file on a tie.
    QuoteRecord most{}, least{};
};

class DataScanner {
public:
    DataScanner(ScanSettings settings, ScanEvents events);

    // The next bytes of the file.
    void feed(const unsigned char* data, std::size_t size);

    // After the last block: the display line and the quotes that wrap around the file's end.
    ScanTotals finish();

private:
    struct HeadSegment {  // the display line the file starts with, continued by the ring's end
        std::int64_t columns_before_tab = 0;
        std::int64_t columns_off = 0;
        std::int64_t columns_on = 0;
        bool has_tab = false;
    };
    struct ClosedQuote {  // the first quote, kept until the ring's end gives its picks
        QuoteRecord record{};
        std::int64_t nul_distance = 0;
    };

    void take_pending_text(bool text_byte, std::int64_t at);
    void end_line(std::int64_t at);
    void end_segment(std::int64_t at);
    void move_to_tab_stop(std::int64_t at);
    void report_wide(std::int64_t line, std::int64_t columns_off, std::int64_t columns_on);
    void report_once(LineFault fault, std::int64_t value, const unsigned char* bytes = nullptr,
                     int byte_count = 0);
    void track_utf8(unsigned char byte, std::int64_t at);
    void end_quote(std::int64_t at);
    void close_quote(std::int64_t at);
    void emit(QuoteRecord record, std::int64_t window_threshold, std::int64_t nul_threshold);
    void count(const QuoteRecord& record);
    void finish_without_marks();
    void report_joined_line();
    void finish_ring();

    ScanSettings settings_;
    ScanEvents events_;

    std::int64_t offset_ = 0;            // of the next block's first byte
    std::int64_t line_ = 1;              // one more than the line feeds so far
    std::int64_t last_line_feed_ = -1;
    unsigned line_faults_ = 0;           // LineFault bits already reported on this line

    // The display line in progress: its columns at offset q are q minus these bases, for the
    // door with colour shifting off (terminal tab stops) and on (every blank one column). A byte
    // that takes no column moves its base on by one.
    std::int64_t base_off_ = 0;
    std::int64_t base_on_ = 0;
    bool head_segment_ = true;           // the display line the file starts with
    HeadSegment head_{};

    // A UTF-8 sequence in progress.
    int utf8_needed_ = 0;
    int utf8_count_ = 0;
    unsigned char utf8_bytes_[4] = {};
    unsigned char utf8_low_ = 0x80, utf8_high_ = 0xBF;
    std::int64_t utf8_last_ = -2;

    // Quotes.
    std::int64_t marks_ = 0;
    std::int64_t first_mark_ = -1, first_mark_line_ = 0;
    std::int64_t last_mark_ = -1, mark_line_ = 0;
    std::int64_t last_nul_ = -1;
    std::int64_t head_last_nul_ = -1;         // before the first mark
    std::int64_t head_line_feeds_ = 0;
    bool head_ends_with_line_end_ = false;
    std::int64_t head_text_line_ = 0;         // 0: the head holds no text
    bool text_pending_ = true;                // the open quote's (or the head's) text not begun
    std::int64_t last_special_ = -1;          // the last byte not plain while it is pending
    std::int64_t text_line_ = 0;
    std::int64_t open_picks_ = 0;             // the gap before the open quote's mark
    std::int64_t previous_nul_distance_ = 0;  // of the quote before the open one
    ClosedQuote first_quote_{};
    std::int64_t second_gap_ = 0;
    ScanTotals totals_{};
};

}  // namespace quotes
