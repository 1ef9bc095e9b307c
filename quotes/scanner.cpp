#include "quotes/scanner.hpp"

#include <algorithm>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace quotes {
namespace {

// What a byte means to the scan. Plain bytes (printable ASCII but the mark) are one column in
// both colour modes and are never looked at one by one.
enum ByteClass : unsigned char {
    plain,
    line_feed,
    mark,
    tab,
    carriage_return,
    escape,
    nul,
    control,        // shown by neither mode
    blank_control,  // VT and FF: colour shifting sends them as a blank
    high,           // CP437 glyphs: one column, but colour shifting leaves them out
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
    set('#', mark);
    set('\t', tab);
    set('\r', carriage_return);
    set(0x1B, escape);
    set(0, nul);
    set('\v', blank_control);
    set('\f', blank_control);
    return table;
}();

static_assert(byte_classes.of[0x61] == plain && byte_classes.of[0x20] == plain);  // 'a', ' '
static_assert(byte_classes.of[0x7E] == plain && byte_classes.of[0x7F] == control);  // '~', DEL

// Set bits, without the library call that a processor lacking POPCNT would need.
constexpr int bit_count(std::uint64_t bits) {
    bits -= (bits >> 1) & 0x5555555555555555;
    bits = (bits & 0x3333333333333333) + ((bits >> 2) & 0x3333333333333333);
    bits = (bits + (bits >> 4)) & 0x0F0F0F0F0F0F0F0F;
    return static_cast<int>((bits * 0x0101010101010101) >> 56);
}
static_assert(bit_count(0) == 0 && bit_count(0xF0F0) == 8 && bit_count(~std::uint64_t{0}) == 64);

// The next 8-column tab stop after column c (columns counted from 0).
constexpr std::int64_t next_tab_stop(std::int64_t column) { return (column / 8 + 1) * 8; }

// The special bytes of a block of 64: one bit per byte, line feeds on their own.
struct BlockMasks {
    std::uint64_t special;
    std::uint64_t line_feeds;
};

// Baseline x86-64 has SSE2, 16 bytes at a time.
struct NarrowVectors {
    static BlockMasks masks(const unsigned char* block) {
        BlockMasks masks{0, 0};
#if defined(__SSE2__)
        const __m128i printable_top = _mm_set1_epi8(0x5F);
        const __m128i space = _mm_set1_epi8(0x20);
        const __m128i hash = _mm_set1_epi8('#');
        const __m128i line_feed_byte = _mm_set1_epi8('\n');
        for (int part = 0; part < 4; ++part) {
            const __m128i bytes =
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * part));
            // Printable ASCII becomes 0x00..0x5E; everything else, by wrapping, 0x5F and up.
            const __m128i shifted = _mm_sub_epi8(bytes, space);
            const __m128i outside = _mm_cmpeq_epi8(_mm_max_epu8(shifted, printable_top), shifted);
            const __m128i special = _mm_or_si128(outside, _mm_cmpeq_epi8(bytes, hash));
            const __m128i line_feeds = _mm_cmpeq_epi8(bytes, line_feed_byte);
            const unsigned shift = 16 * part;
            masks.special |= std::uint64_t(std::uint16_t(_mm_movemask_epi8(special))) << shift;
            masks.line_feeds |= std::uint64_t(std::uint16_t(_mm_movemask_epi8(line_feeds)))
                                << shift;
        }
#else
        for (unsigned at = 0; at < 64; ++at) {
            masks.special |= std::uint64_t(byte_classes.of[block[at]] != plain) << at;
            masks.line_feeds |= std::uint64_t(block[at] == '\n') << at;
        }
#endif
        return masks;
    }
    static int bits(std::uint64_t mask) { return bit_count(mask); }
};

#if defined(__x86_64__)
// Where the processor has AVX2: 32 bytes at a time, and POPCNT.
struct WideVectors {
    [[gnu::target("avx2,popcnt,bmi")]] static BlockMasks masks(const unsigned char* block) {
        const __m256i printable_top = _mm256_set1_epi8(0x5F);
        const __m256i space = _mm256_set1_epi8(0x20);
        const __m256i hash = _mm256_set1_epi8('#');
        const __m256i line_feed_byte = _mm256_set1_epi8('\n');
        BlockMasks masks{0, 0};
        for (int part = 0; part < 2; ++part) {
            const __m256i bytes =
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block + 32 * part));
            const __m256i shifted = _mm256_sub_epi8(bytes, space);
            const __m256i outside =
                _mm256_cmpeq_epi8(_mm256_max_epu8(shifted, printable_top), shifted);
            const __m256i special = _mm256_or_si256(outside, _mm256_cmpeq_epi8(bytes, hash));
            const __m256i line_feeds = _mm256_cmpeq_epi8(bytes, line_feed_byte);
            const unsigned shift = 32 * part;
            masks.special |= std::uint64_t(std::uint32_t(_mm256_movemask_epi8(special))) << shift;
            masks.line_feeds |= std::uint64_t(std::uint32_t(_mm256_movemask_epi8(line_feeds)))
                                << shift;
        }
        return masks;
    }
    [[gnu::target("avx2,popcnt,bmi")]] static int bits(std::uint64_t mask) {
        return __builtin_popcountll(mask);
    }
};
#endif

// Finds the special bytes of whole blocks of 64 from data[at] on, until the list has less than
// a block's worth of room; returns where it stopped. A line feed after a display line too long
// for a run stands on its own.
template <class Vectors>
std::size_t find_specials(const unsigned char* data, std::size_t at, std::size_t size,
                          SpecialList& list) {
    Special* out = list.items;
    Special* const full = list.items + SpecialList::capacity - 66;
    const std::size_t max_gap = list.max_gap;
    // The run of line feeds since the last special byte.
    std::size_t count = 0, first = 0, last = 0;
    const auto add_line_feeds = [&](std::uint64_t bits, std::size_t block) {
        std::size_t lowest = block + static_cast<std::size_t>(__builtin_ctzll(bits));
        if (count > 0 && lowest - last - 1 > max_gap) {
            *out++ = {lowest, count, first, last};
            count = 0;
            bits &= bits - 1;
            if (bits == 0) return;
            lowest = block + static_cast<std::size_t>(__builtin_ctzll(bits));
        }
        if (count == 0) first = lowest;
        count += static_cast<std::size_t>(Vectors::bits(bits));
        last = block + 63 - static_cast<std::size_t>(__builtin_clzll(bits));
    };
    for (; at + 64 <= size && out < full; at += 64) {
        const BlockMasks masks = Vectors::masks(data + at);
        std::uint64_t line_feeds = masks.line_feeds;
        for (std::uint64_t others = masks.special & ~line_feeds; others != 0;
             others &= others - 1) {
            const int bit = __builtin_ctzll(others);
            const std::uint64_t before = line_feeds & ((std::uint64_t{1} << bit) - 1);
            if (before) add_line_feeds(before, at);
            line_feeds ^= before;
            *out++ = {at + static_cast<std::size_t>(bit), count, first, last};
            count = 0;
        }
        if (line_feeds) add_line_feeds(line_feeds, at);
    }
    *out++ = {no_byte, count, first, last};
    list.count = static_cast<std::size_t>(out - list.items);
    return at;
}

std::size_t find_narrow(const unsigned char* data, std::size_t at, std::size_t size,
                        SpecialList& list) {
    return find_specials<NarrowVectors>(data, at, size, list);
}

#if defined(__x86_64__)
[[gnu::target("avx2,popcnt,bmi"), gnu::flatten]] std::size_t find_wide(
    const unsigned char* data, std::size_t at, std::size_t size, SpecialList& list) {
    return find_specials<WideVectors>(data, at, size, list);
}

bool has_wide_vectors() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt") &&
           __builtin_cpu_supports("bmi");
}
#else
std::size_t find_wide(const unsigned char* data, std::size_t at, std::size_t size,
                      SpecialList& list) {
    return find_narrow(data, at, size, list);
}

bool has_wide_vectors() { return false; }
#endif

}  // namespace

DataScanner::DataScanner(ScanSettings settings, ScanEvents events)
    : settings_(settings),
      events_(events),
      find_(settings.wide_vectors && has_wide_vectors() ? find_wide : find_narrow) {
    specials_.max_gap = static_cast<std::size_t>(settings.max_columns);
    totals_.most.shown = -1;
    totals_.least.shown = INT64_MAX;
}

void DataScanner::feed(const unsigned char* data, std::size_t size) {
    chunk_ = data;
    chunk_size_ = size;
    std::size_t at = 0;
    // Display lines between two line feeds of one block are too short to need their columns.
    if (settings_.max_columns >= 64) {
        for (;;) {
            const std::size_t stop = find_(data, at, size, specials_);
            for (std::size_t index = 0; index < specials_.count; ++index) {
                const Special& special = specials_.items[index];
                if (special.byte != no_byte && quick_quote(special)) continue;
                if (special.line_feeds > 0) take_line_feeds(special);
                if (special.byte != no_byte) take_byte(special.byte);
            }
            if (stop == at) break;
            at = stop;
        }
    }
    for (; at < size; ++at)
        if (byte_classes.of[data[at]] != plain)
            handle(data[at], offset_ + static_cast<std::int64_t>(at));
    offset_ += static_cast<std::int64_t>(size);
}

inline void DataScanner::take_line_feeds(const Special& special) {
    if (text_line_pending_) {
        // One by one, until the text begins.
        for (std::size_t at = special.first_line_feed; at <= special.last_line_feed; ++at)
            if (chunk_[at] == '\n') handle('\n', offset_ + static_cast<std::int64_t>(at));
        return;
    }
    // Only the first display line can be long: the others lie between line feeds of the run.
    end_segment(offset_ + static_cast<std::int64_t>(special.first_line_feed));
    line_ += static_cast<std::int64_t>(special.line_feeds);
    line_faults_ = 0;
    last_line_feed_ = offset_ + static_cast<std::int64_t>(special.last_line_feed);
    base_off_ = base_on_ = last_line_feed_ + 1;
}

inline void DataScanner::take_byte(std::size_t index) {
    const unsigned char byte = chunk_[index];
    const std::int64_t at = offset_ + static_cast<std::int64_t>(index);
    if (byte == '#')
        end_quote(at);
    else
        handle(byte, at);
}

inline void DataScanner::end_line(std::int64_t at) {
    end_segment(at);
    ++line_;
    line_faults_ = 0;
    last_line_feed_ = at;
}

// A line feed or a mark ends the display line; the next one starts right after it.
inline void DataScanner::end_segment(std::int64_t at) {
    if (at - std::min(base_off_, base_on_) > column_check_) measure_segment(at);
    base_off_ = base_on_ = at + 1;
}

void DataScanner::measure_segment(std::int64_t at) {
    const std::int64_t columns_off = at - base_off_;
    const std::int64_t columns_on = at - base_on_;
    if (head_segment_) {
        // Its columns depend on the ring's end, which comes last.
        head_.columns_off = columns_off;
        head_.columns_on = columns_on;
        head_segment_ = false;
        column_check_ = settings_.max_columns;
    } else {
        report_wide(line_, columns_off, columns_on);
    }
}

// While the open quote's text has not begun: plain bytes since the last special one, or this
// byte, begin it.
inline void DataScanner::begin_text(std::int64_t at, bool text_byte) {
    if (!text_line_pending_) return;
    if (at > last_interesting_ + 1 || text_byte) {
        text_line_ = line_;
        text_line_pending_ = false;
    }
    last_interesting_ = at;
}

// Every special byte but those the block loop takes itself.
void DataScanner::handle(unsigned char byte, std::int64_t at) {
    const ByteClass kind = byte_classes.of[byte];
    if (kind == mark) {
        end_quote(at);
        return;
    }
    begin_text(at, kind != line_feed && kind != carriage_return);
    switch (kind) {
    case line_feed:
        end_line(at);
        break;
    case tab: {
        report_once(LineFault::tab, 0);
        const std::int64_t column = at - base_off_;
        if (head_segment_ && !head_.has_tab) {
            head_.has_tab = true;
            head_.columns_before_tab = column;
        }
        base_off_ = at + 1 - next_tab_stop(column);
        break;
    }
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
        ++base_on_;
        track_utf8(byte, at);
        break;
    case mark:
    case plain:
        break;
    }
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

// Well-formed UTF-8 sequences of two to four bytes, as RFC 3629 bounds them.
void DataScanner::track_utf8(unsigned char byte, std::int64_t at) {
    if (utf8_needed_ > 0 && at == utf8_last_ + 1 && byte >= utf8_low_ && byte <= utf8_high_) {
        utf8_bytes_[utf8_count_++] = byte;
        utf8_last_ = at;
        utf8_low_ = 0x80, utf8_high_ = 0xBF;
        if (--utf8_needed_ == 0) report_once(LineFault::utf8, 0, utf8_bytes_, utf8_count_);
        return;
    }
    utf8_needed_ = 0;
    utf8_low_ = 0x80, utf8_high_ = 0xBF;
    if (byte >= 0xC2 && byte <= 0xDF) utf8_needed_ = 1;
    if (byte >= 0xE0 && byte <= 0xEF) utf8_needed_ = 2;
    if (byte >= 0xF0 && byte <= 0xF4) utf8_needed_ = 3;
    if (byte == 0xE0) utf8_low_ = 0xA0;   // no overlong forms
    if (byte == 0xED) utf8_high_ = 0x9F;  // no surrogates
    if (byte == 0xF0) utf8_low_ = 0x90;
    if (byte == 0xF4) utf8_high_ = 0x8F;  // nothing above U+10FFFF
    if (utf8_needed_ == 0) return;
    utf8_bytes_[0] = byte;
    utf8_count_ = 1;
    utf8_last_ = at;
}

// A mark: the display line ends, the open quote closes and the next one opens.
inline void DataScanner::end_quote(std::int64_t at) {
    begin_text(at, false);
    end_segment(at);
    ++marks_;
    close_quote(at);
    open_quote(at);
}

// A run of line feeds and the mark after it, in the usual case: short lines, a quote that needs
// no report and changes neither extreme. False, with nothing changed, in any other case.
inline bool DataScanner::quick_quote(const Special& special) {
    if (text_line_pending_ || marks_ < 2 || chunk_[special.byte] != '#') return false;
    const std::int64_t at = offset_ + static_cast<std::int64_t>(special.byte);
    std::int64_t line = line_;
    std::int64_t last_line_feed = last_line_feed_;
    std::int64_t line_start = std::min(base_off_, base_on_);
    if (special.line_feeds > 0) {
        // Only the run's first display line can be long; the others lie between its line feeds.
        if (offset_ + static_cast<std::int64_t>(special.first_line_feed) - line_start >
            column_check_)
            return false;
        line += static_cast<std::int64_t>(special.line_feeds);
        last_line_feed = offset_ + static_cast<std::int64_t>(special.last_line_feed);
        line_start = last_line_feed + 1;
    }
    if (at - line_start > column_check_) return false;

    const std::int64_t gap = at - last_mark_;
    const std::int64_t picks = open_picks_;
    const bool has_nul = last_nul_ > last_mark_;
    const std::int64_t window_threshold = static_cast<std::int64_t>(settings_.window) - gap;
    const std::int64_t threshold = std::min(window_threshold, has_nul ? 0 : previous_nul_distance_);
    const std::int64_t shown = std::clamp<std::int64_t>(threshold, 0, picks);
    if (shown > totals_.most.shown || shown < totals_.least.shown || window_threshold < picks ||
        line - mark_line_ > settings_.max_line_feeds || (gap > 1 && last_line_feed != at - 1) ||
        settings_.every_quote)
        return false;

    line_ = line;
    if (special.line_feeds > 0) line_faults_ = 0;
    last_line_feed_ = last_line_feed;
    base_off_ = base_on_ = at + 1;
    ++marks_;
    totals_.failing += picks - shown;
    ++totals_.quotes;
    previous_nul_distance_ = has_nul ? at - last_nul_ : no_nul;
    open_picks_ = gap;
    open_quote(at);
    return true;
}

// The next quote's text begins after the line ends that follow its mark; when they reach the
// end of the block in hand, the bytes still to come decide.
inline void DataScanner::open_quote(std::int64_t at) {
    last_mark_ = at;
    mark_line_ = line_;
    last_interesting_ = at;
    const std::size_t after = static_cast<std::size_t>(at - offset_) + 1;
    const auto line_end = [this](std::size_t index) {
        return chunk_[index] == '\n' || chunk_[index] == '\r';
    };
    // Most marks stand on a line of their own, with the text on the next.
    if (after + 1 < chunk_size_ && chunk_[after] == '\n' && !line_end(after + 1)) {
        text_line_pending_ = false;
        text_line_ = chunk_[after + 1] != '#' ? line_ + 1 : line_;
        return;
    }
    std::size_t next = after;
    std::int64_t line_feeds = 0;
    for (; next < chunk_size_ && line_end(next); ++next) line_feeds += chunk_[next] == '\n';
    text_line_pending_ = next >= chunk_size_;
    text_line_ = next < chunk_size_ && chunk_[next] != '#' ? line_ + line_feeds : line_;
}

void DataScanner::close_quote(std::int64_t at) {
    if (marks_ == 1) {
        first_mark_ = at;
        first_mark_line_ = line_;
        head_last_nul_ = last_nul_;
        head_line_feeds_ = line_ - 1;
        head_ends_with_line_end_ = at > 0 && last_line_feed_ == at - 1;
        head_text_line_ = text_line_pending_ ? 0 : text_line_;
        return;
    }
    const std::int64_t gap = at - last_mark_;
    QuoteRecord closed{};
    closed.line = text_line_pending_ ? mark_line_ : text_line_;
    closed.opening = last_mark_;
    closed.length = gap - 1;
    closed.line_feeds = line_ - mark_line_;
    closed.ends_with_line_end = gap > 1 && last_line_feed_ == at - 1;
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
    const bool faulty = record.line_feeds > settings_.max_line_feeds ||
                        (record.length > 0 && !record.ends_with_line_end) ||
                        record.window_fails > 0;
    if ((faulty || settings_.every_quote) && events_.quote) events_.quote(events_.context, record);
}

ScanTotals DataScanner::finish() {
    const std::int64_t length = offset_;
    if (text_line_pending_ && length > last_interesting_ + 1) {
        text_line_ = line_;
        text_line_pending_ = false;
    }
    const std::int64_t tail_off = length - base_off_;
    const std::int64_t tail_on = length - base_on_;

    ScanTotals& totals = totals_;
    totals.bytes = length;
    totals.lines = line_ - 1 + (length > last_line_feed_ + 1 ? 1 : 0);
    totals.marks = marks_;
    totals.mark_line = first_mark_line_;

    if (marks_ == 0) {
        // No ring of quotes: each display line stands alone, and no position finds a quote.
        if (head_segment_) {
            report_wide(1, tail_off, tail_on);
        } else {
            report_wide(1, head_.columns_off, head_.columns_on);
            report_wide(line_, tail_off, tail_on);
        }
        totals.failing = length;
        return totals;
    }

    // The door shows the file's end and its start as one display line.
    const std::int64_t joined_off =
        head_.has_tab ? next_tab_stop(tail_off + head_.columns_before_tab) + head_.columns_off -
                            next_tab_stop(head_.columns_before_tab)
                      : tail_off + head_.columns_off;
    const std::int64_t tail_start = std::max(last_line_feed_, last_mark_) + 1;
    report_wide(length > tail_start ? line_ : 1, joined_off, tail_on + head_.columns_on);

    // The quote after the last mark continues with the file's head up to the first mark.
    const std::int64_t wrap_gap = first_mark_ + length - last_mark_;
    const bool head_has_nul = head_last_nul_ >= 0;
    const bool wrap_has_nul = head_has_nul || last_nul_ > last_mark_;
    const std::int64_t wrap_nul_distance = head_has_nul ? first_mark_ - head_last_nul_
                                           : wrap_has_nul ? first_mark_ + length - last_nul_
                                                          : no_nul;
    QuoteRecord wrap{};
    wrap.line = !text_line_pending_ ? text_line_
                : head_text_line_   ? head_text_line_
                                    : mark_line_;
    wrap.opening = last_mark_;
    wrap.length = wrap_gap - 1;
    wrap.line_feeds = head_line_feeds_ + line_ - mark_line_;
    wrap.ends_with_line_end = first_mark_ > 0 ? head_ends_with_line_end_
                              : length - 1 > last_mark_ && last_line_feed_ == length - 1;

    const auto window = static_cast<std::int64_t>(settings_.window);
    if (marks_ == 1) {
        // The window holds the one mark twice only when it starts at or before the mark and
        // its second read, from the file's start, reaches the mark again.
        const std::int64_t earliest = std::max<std::int64_t>(0, first_mark_ + length - window + 1);
        wrap.picks = length;
        wrap.shown = wrap_has_nul ? 0 : std::max<std::int64_t>(0, first_mark_ - earliest + 1);
        count(wrap);
    } else {
        wrap.picks = open_picks_;
        emit(wrap, window - wrap_gap, wrap_has_nul ? 0 : previous_nul_distance_);
        QuoteRecord first = first_quote_.record;
        first.picks = wrap_gap;
        emit(first, window - second_gap_,
             first_quote_.nul_distance < no_nul ? 0 : wrap_nul_distance);
    }
    return totals;
}

}  // namespace quotes
