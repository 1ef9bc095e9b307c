// SPDX-License-Identifier: MIT
#include "quotes/scanner.hpp"

#include <algorithm>

#include "text/utf8.hpp"

namespace quotes {
namespace {

// What a byte means to the scan.
enum ByteClass : unsigned char {
    plain,          // printable ASCII but the mark: one column in both modes, nothing to track
    line_feed,
    mark,
    tab,
    carriage_return,
    escape,
    nul,
    control,        // shown by neither mode
    blank_control,  // VT and FF: colour shifting sends them as a blank
    high,           // CP437 glyphs: one column in both modes, but perhaps a piece of UTF-8
    iac,            // 0xFF, a glyph too, but telnet's command byte
};

constexpr auto byte_classes = [] {
    struct Table {
        ByteClass of[256];
    } table{};
    for (int byte = 0; byte < 256; ++byte) {
        ByteClass kind = plain;
        if (byte < 0x20 || byte == 0x7F) kind = control;
        if (byte >= 0x80) kind = high;
        table.of[byte] = kind;
    }
    const auto set = [&table](unsigned char byte, ByteClass kind) { table.of[byte] = kind; };
    set('\n', line_feed);
    set(data_files::quote_mark, mark);
    set('\t', tab);
    set('\r', carriage_return);
    set(0x1B, escape);
    set(0, nul);
    set('\v', blank_control);
    set('\f', blank_control);
    set(0xFF, iac);
    return table;
}();

static_assert(byte_classes.of[0x61] == plain && byte_classes.of[0x20] == plain);  // 'a', ' '
static_assert(byte_classes.of[0x7E] == plain && byte_classes.of[0x7F] == control);  // '~', DEL
static_assert(byte_classes.of[0x80] == high && byte_classes.of[0xFE] == high);

// The next 8-column tab stop after column c (columns counted from 0).
constexpr std::int64_t next_tab_stop(std::int64_t column) { return (column / 8 + 1) * 8; }

}  // namespace

DataScanner::DataScanner(ScanSettings settings, ScanEvents events)
    : settings_(settings), events_(events) {
    totals_.most.shown = -1;
    totals_.least.shown = INT64_MAX;
}

void DataScanner::feed(const unsigned char* data, std::size_t size) {
    for (std::size_t index = 0; index < size; ++index) {
        const unsigned char byte = data[index];
        const ByteClass kind = byte_classes.of[byte];
        if (kind == plain) [[likely]] continue;  // most bytes: nothing to do
        const std::int64_t at = offset_ + static_cast<std::int64_t>(index);
        if (text_pending_)
            take_pending_text(kind != line_feed && kind != carriage_return && kind != mark, at);
        switch (kind) {
        case plain:
            break;
        case line_feed:
            end_line(at);
            break;
        case mark:
            end_quote(at);
            break;
        case tab:
            report_once(LineFault::tab, 0);
            move_to_tab_stop(at);
            break;
        case carriage_return:
            ++base_off_;
            break;
        case escape:
            report_once(LineFault::escape, 0x1B);
            ++base_off_, ++base_on_;
            break;
        case nul:
            report_once(LineFault::nul, 0);
            last_nul_ = at;
            ++base_off_, ++base_on_;
            break;
        case control:
            report_once(LineFault::control, byte);
            ++base_off_, ++base_on_;
            break;
        case blank_control:
            report_once(LineFault::control, byte);
            ++base_off_;
            break;
        case high:
            track_utf8(byte, at);
            break;
        case iac:
            report_once(LineFault::iac, byte);
            track_utf8(byte, at);
            break;
        }
    }
    offset_ += static_cast<std::int64_t>(size);
}

// While the open quote's text (or the head's) has not begun: it begins at its first byte that
// is not a line end, a plain byte since the last special one or this byte. Plain bytes are not
// looked at one by one.
void DataScanner::take_pending_text(bool text_byte, std::int64_t at) {
    if (at > last_special_ + 1 || text_byte) {
        text_line_ = line_;
        text_pending_ = false;
    }
    last_special_ = at;
}

void DataScanner::end_line(std::int64_t at) {
    end_segment(at);
    ++line_;
    line_faults_ = 0;
    last_line_feed_ = at;
}

// A line feed or a mark ends the display line; the next one starts right after it.
void DataScanner::end_segment(std::int64_t at) {
    const std::int64_t columns_off = at - base_off_;
    const std::int64_t columns_on = at - base_on_;
    if (head_segment_) {
        // Its columns depend on the ring's end, which comes last.
        head_.columns_off = columns_off;
        head_.columns_on = columns_on;
        head_segment_ = false;
    } else {
        report_wide(line_, columns_off, columns_on);
    }
    base_off_ = base_on_ = at + 1;
}

// Without colour shifting the terminal moves to the next tab stop; with it, a tab is a blank.
void DataScanner::move_to_tab_stop(std::int64_t at) {
    const std::int64_t column = at - base_off_;
    if (head_segment_ && !head_.has_tab) {
        head_.has_tab = true;
        head_.columns_before_tab = column;
    }
    base_off_ = at + 1 - next_tab_stop(column);
}

void DataScanner::report_wide(std::int64_t line, std::int64_t columns_off,
                              std::int64_t columns_on) {
    const std::int64_t columns = std::max(columns_off, columns_on);
    if (columns <= settings_.max_columns || !events_.line_finding) return;
    events_.line_finding(events_.context, {LineFault::wide, line, columns, {}, 0});
}

void DataScanner::report_once(LineFault fault, std::int64_t value, const unsigned char* bytes,
                              int byte_count) {
    const unsigned bit = 1u << static_cast<unsigned>(fault);
    if (line_faults_ & bit) return;
    line_faults_ |= bit;
    if (!events_.line_finding) return;
    LineFinding finding{fault, line_, value, {}, byte_count};
    std::copy(bytes, bytes + byte_count, finding.bytes);
    events_.line_finding(events_.context, finding);
}

// Well-formed UTF-8 sequences of two to four bytes.
void DataScanner::track_utf8(unsigned char byte, std::int64_t at) {
    if (utf8_needed_ > 0 && at == utf8_last_ + 1 && byte >= utf8_low_ && byte <= utf8_high_) {
        utf8_bytes_[utf8_count_++] = byte;
        utf8_last_ = at;
        utf8_low_ = 0x80, utf8_high_ = 0xBF;
        if (--utf8_needed_ == 0) report_once(LineFault::utf8, 0, utf8_bytes_, utf8_count_);
        return;
    }
    // Only bytes from 0x80 come here, so the count is -1 or 1 to 3.
    utf8_needed_ = std::max(0, text::continuation_bytes(byte));
    const text::ByteRange second = text::second_byte_range(byte);
    utf8_low_ = second.low, utf8_high_ = second.high;
    if (utf8_needed_ == 0) return;
    utf8_bytes_[0] = byte;
    utf8_count_ = 1;
    utf8_last_ = at;
}

// A mark: the display line ends, the open quote closes and the next one opens. The next quote's
// text begins after the line ends that follow its mark.
void DataScanner::end_quote(std::int64_t at) {
    end_segment(at);
    ++marks_;
    close_quote(at);
    last_mark_ = at;
    mark_line_ = line_;
    text_pending_ = true;
    last_special_ = at;
}

void DataScanner::close_quote(std::int64_t at) {
    if (marks_ == 1) {
        first_mark_ = at;
        first_mark_line_ = line_;
        head_last_nul_ = last_nul_;
        head_line_feeds_ = line_ - 1;
        head_ends_with_line_end_ = at > 0 && last_line_feed_ == at - 1;
        head_text_line_ = text_pending_ ? 0 : text_line_;
        return;
    }
    const std::int64_t gap = at - last_mark_;
    QuoteRecord closed{};
    closed.line = text_pending_ ? mark_line_ : text_line_;
    closed.opening = last_mark_;
    closed.length = gap - 1;
    closed.line_feeds = line_ - mark_line_;
    closed.ends_with_line_end = gap > 1 && last_line_feed_ == at - 1;
    closed.blank = text_pending_;
    const bool has_nul = last_nul_ > last_mark_;
    const std::int64_t nul_distance = has_nul ? at - last_nul_ : no_nul;
    if (marks_ == 2) {
        // Its picks are the gap that wraps around the file's end.
        first_quote_ = {closed, nul_distance};
        second_gap_ = gap;
    } else {
        closed.picks = open_picks_;
        emit(closed, static_cast<std::int64_t>(settings_.window) - gap,
             has_nul ? 0 : previous_nul_distance_);
    }
    previous_nul_distance_ = nul_distance;
    open_picks_ = gap;
}

// A position d bytes before the quote's opening mark (0 on the mark) shows it when d is below
// both thresholds: the window must reach the closing mark, and no NUL may come first.
void DataScanner::emit(QuoteRecord record, std::int64_t window_threshold,
                       std::int64_t nul_threshold) {
    const auto within = [&record](std::int64_t threshold) {
        return std::clamp<std::int64_t>(threshold, 0, record.picks);
    };
    record.window_fails = record.picks - within(window_threshold);
    record.shown = within(std::min(window_threshold, nul_threshold));
    count(record);
}

void DataScanner::count(const QuoteRecord& record) {
    totals_.failing += record.picks - record.shown;
    ++totals_.quotes;
    // Ties go to the quote first in the file, whatever the order the quotes come in.
    const auto earlier = [&record](const QuoteRecord& other) {
        return record.opening < other.opening;
    };
    QuoteRecord& most = totals_.most;
    QuoteRecord& least = totals_.least;
    if (record.shown > most.shown || (record.shown == most.shown && earlier(most))) most = record;
    if (record.shown < least.shown || (record.shown == least.shown && earlier(least)))
        least = record;
    // An empty quote has no final line end either.
    const bool faulty = record.blank || !record.ends_with_line_end ||
                        record.line_feeds > settings_.max_line_feeds || record.window_fails > 0;
    if ((faulty || settings_.every_quote) && events_.quote) events_.quote(events_.context, record);
}

ScanTotals DataScanner::finish() {
    const std::int64_t length = offset_;
    if (text_pending_ && length > last_special_ + 1) {
        text_line_ = line_;
        text_pending_ = false;
    }
    totals_.bytes = length;
    totals_.lines = line_ - 1 + (length > last_line_feed_ + 1 ? 1 : 0);
    totals_.marks = marks_;
    totals_.mark_line = first_mark_line_;
    if (marks_ == 0) {
        finish_without_marks();
    } else {
        report_joined_line();
        finish_ring();
    }
    return totals_;
}

// No ring of quotes: each display line stands alone, and no position finds a quote.
void DataScanner::finish_without_marks() {
    const std::int64_t length = offset_;
    if (head_segment_) {
        report_wide(1, length - base_off_, length - base_on_);
    } else {
        report_wide(1, head_.columns_off, head_.columns_on);
        report_wide(line_, length - base_off_, length - base_on_);
    }
    totals_.failing = length;
}

// The door shows the file's end and its start as one display line.
void DataScanner::report_joined_line() {
    const std::int64_t length = offset_;
    const std::int64_t tail_off = length - base_off_;
    const std::int64_t tail_on = length - base_on_;
    const std::int64_t joined_off =
        head_.has_tab ? next_tab_stop(tail_off + head_.columns_before_tab) + head_.columns_off -
                            next_tab_stop(head_.columns_before_tab)
                      : tail_off + head_.columns_off;
    const std::int64_t tail_start = std::max(last_line_feed_, last_mark_) + 1;
    report_wide(length > tail_start ? line_ : 1, joined_off, tail_on + head_.columns_on);
}

// The quote after the last mark, which continues with the file's head up to the first mark, and
// the first quote, whose picks are that wrapping gap.
void DataScanner::finish_ring() {
    const std::int64_t length = offset_;
    const std::int64_t wrap_gap = first_mark_ + length - last_mark_;
    const bool head_has_nul = head_last_nul_ >= 0;
    const bool wrap_has_nul = head_has_nul || last_nul_ > last_mark_;
    const std::int64_t wrap_nul_distance = head_has_nul ? first_mark_ - head_last_nul_
                                           : wrap_has_nul ? first_mark_ + length - last_nul_
                                                          : no_nul;
    QuoteRecord wrap{};
    wrap.line = !text_pending_   ? text_line_
                : head_text_line_ ? head_text_line_
                                  : mark_line_;
    wrap.opening = last_mark_;
    wrap.length = wrap_gap - 1;
    wrap.line_feeds = head_line_feeds_ + line_ - mark_line_;
    wrap.ends_with_line_end = first_mark_ > 0 ? head_ends_with_line_end_
                              : length - 1 > last_mark_ && last_line_feed_ == length - 1;
    wrap.blank = text_pending_ && !head_text_line_;

    const auto window = static_cast<std::int64_t>(settings_.window);
    if (marks_ == 1) {
        // The window holds the one mark twice only when it starts at or before the mark and
        // its second read, from the file's start, reaches the mark again.
        const std::int64_t earliest = std::max<std::int64_t>(0, first_mark_ + length - window + 1);
        wrap.picks = length;
        wrap.shown = wrap_has_nul ? 0 : std::max<std::int64_t>(0, first_mark_ - earliest + 1);
        count(wrap);
        return;
    }
    wrap.picks = open_picks_;
    emit(wrap, window - wrap_gap, wrap_has_nul ? 0 : previous_nul_distance_);
    QuoteRecord first = first_quote_.record;
    first.picks = wrap_gap;
    emit(first, window - second_gap_, first_quote_.nul_distance < no_nul ? 0 : wrap_nul_distance);
}

}  // namespace quotes
