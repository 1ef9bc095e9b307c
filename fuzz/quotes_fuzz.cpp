// SPDX-License-Identifier: MIT
// libFuzzer target for velmora-quotes: the data file scanner against a naive model of the same
// facts, and the fortune importer against check's rules.
//
// The first input byte picks the door's window (8 to 71 bytes, so that short inputs reach every
// case the real 4096 bytes have) and the column limit; the rest is the data file. The scanner must
// give the same findings, quote by quote and line by line:
//   - as the model: the door's own window and mark search run from every position, and a walk
//     over the ring, quote by quote and line by line;
//   - fed whole, in blocks cut where the bytes say, and one byte at a time.
// The same bytes as a fortune file must import into a data file without any fault, with the
// default height and with the most --max-lines allows.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <tuple>
#include <vector>

#include "quotes/import.hpp"
#include "quotes/scanner.hpp"

namespace {

using quotes::LineFault;
using quotes::LineFinding;
using quotes::QuoteRecord;

struct Outcome {
    std::vector<std::tuple<int, std::int64_t, std::int64_t, std::vector<unsigned char>>> lines;
    std::vector<QuoteRecord> quotes;
    quotes::ScanTotals totals;
};

void check(bool condition) {
    if (!condition) std::abort();
}

auto key(const QuoteRecord& quote) {
    return std::make_tuple(quote.opening, quote.line, quote.length, quote.line_feeds,
                           quote.ends_with_line_end, quote.blank, quote.picks, quote.shown,
                           quote.window_fails);
}

void same(Outcome a, Outcome b) {
    std::sort(a.lines.begin(), a.lines.end());
    std::sort(b.lines.begin(), b.lines.end());
    check(a.lines == b.lines);
    const auto by_opening = [](const QuoteRecord& x, const QuoteRecord& y) {
        return x.opening < y.opening;
    };
    std::sort(a.quotes.begin(), a.quotes.end(), by_opening);
    std::sort(b.quotes.begin(), b.quotes.end(), by_opening);
    check(a.quotes.size() == b.quotes.size());
    for (std::size_t at = 0; at < a.quotes.size(); ++at)
        check(key(a.quotes[at]) == key(b.quotes[at]));
    check(a.totals.bytes == b.totals.bytes && a.totals.lines == b.totals.lines);
    check(a.totals.marks == b.totals.marks && a.totals.quotes == b.totals.quotes);
    check(a.totals.failing == b.totals.failing);
    if (a.totals.quotes > 0) {
        check(key(a.totals.most) == key(b.totals.most));
        check(key(a.totals.least) == key(b.totals.least));
    }
}

// ---------------------------------------------------------------------------------------------
// The scanner

void on_line(void* context, const LineFinding& finding) {
    static_cast<Outcome*>(context)->lines.emplace_back(
        static_cast<int>(finding.fault), finding.line, finding.value,
        std::vector<unsigned char>(finding.bytes, finding.bytes + finding.byte_count));
}

void on_quote(void* context, const QuoteRecord& quote) {
    static_cast<Outcome*>(context)->quotes.push_back(quote);
}

Outcome scan(const std::vector<unsigned char>& data, quotes::ScanSettings settings,
             const std::vector<std::size_t>& cuts) {
    Outcome outcome;
    settings.every_quote = true;
    quotes::DataScanner scanner(settings, {&outcome, on_line, on_quote});
    std::size_t at = 0;
    for (std::size_t cut : cuts) {
        scanner.feed(data.data() + at, cut - at);
        at = cut;
    }
    scanner.feed(data.data() + at, data.size() - at);
    outcome.totals = scanner.finish();
    return outcome;
}

// ---------------------------------------------------------------------------------------------
// The model

// The door from position p: one read to the window's size or the file's end, then, if short,
// a second from the start; the first mark, then the next, each search ending at a NUL.
bool door_finds(const std::vector<unsigned char>& file, std::size_t window, std::size_t p,
                bool stop_at_nul, std::size_t& opening) {
    std::vector<unsigned char> bytes(window + 1, 0);
    const std::size_t first = std::min(window, file.size() - p);
    std::copy(file.begin() + static_cast<long>(p), file.begin() + static_cast<long>(p + first),
              bytes.begin());
    if (first < window) {
        const std::size_t second = std::min(file.size(), window - first);
        std::copy(file.begin(), file.begin() + static_cast<long>(second),
                  bytes.begin() + static_cast<long>(first));
    }
    const std::size_t filled = first < window ? first + std::min(file.size(), window - first)
                                              : window;
    std::size_t at = 0;
    const auto search = [&]() {
        for (; at < filled; ++at) {
            if (bytes[at] == '#') return true;
            if (bytes[at] == 0 && stop_at_nul) return false;
        }
        return false;
    };
    if (!search()) return false;
    opening = at < first ? p + at : at - first;
    ++at;
    return search();
}

std::int64_t line_at(const std::vector<unsigned char>& file, std::size_t offset) {
    return 1 + std::count(file.begin(), file.begin() + static_cast<long>(offset), '\n');
}

bool utf8_at(const unsigned char* bytes, std::size_t size, std::size_t at, std::size_t& length) {
    const unsigned char lead = bytes[at];
    length = lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3
           : lead >= 0xF0 && lead <= 0xF4                                    ? 4
                                                                            : 0;
    if (length == 0 || at + length > size) return false;
    unsigned char low = 0x80, high = 0xBF;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
    for (std::size_t next = 1; next < length; ++next) {
        if (bytes[at + next] < low || bytes[at + next] > high) return false;
        low = 0x80, high = 0xBF;
    }
    return true;
}

// Columns of one display line: with colour shifting off (tab stops; CR and controls none) and
// on (printable ASCII, white space and CP437 glyphs one each, controls none).
std::int64_t columns(const std::vector<unsigned char>& line) {
    std::int64_t off = 0, on = 0;
    for (unsigned char byte : line) {
        if (byte == '\t') off = (off / 8 + 1) * 8;
        else if (byte >= 0x20 && byte != 0x7F) ++off;
        if ((byte >= 0x20 && byte <= 0x7E) || byte >= 0x80 || byte == '\t' || byte == '\v' ||
            byte == '\f' || byte == '\r')
            ++on;
    }
    return std::max(off, on);
}

Outcome model(const std::vector<unsigned char>& file, std::size_t window, int max_columns) {
    Outcome outcome;
    const std::size_t length = file.size();
    std::vector<std::size_t> marks;
    for (std::size_t at = 0; at < length; ++at)
        if (file[at] == '#') marks.push_back(at);

    // Byte faults, file line by file line.
    std::size_t start = 0;
    std::int64_t line = 1;
    for (std::size_t end = 0; end <= length; ++end) {
        if (end < length && file[end] != '\n') continue;
        bool tab = false, escape = false, nul = false, control = false, utf8 = false,
             iac = false;
        for (std::size_t at = start; at < end; ++at) {
            const unsigned char byte = file[at];
            std::size_t size = 0;
            if (byte == '\t' && !tab) tab = true, outcome.lines.emplace_back(1, line, 0, std::vector<unsigned char>{});
            if (byte == 0x1B && !escape) escape = true, outcome.lines.emplace_back(2, line, 0x1B, std::vector<unsigned char>{});
            if (byte == 0 && !nul) nul = true, outcome.lines.emplace_back(3, line, 0, std::vector<unsigned char>{});
            if (byte == 0xFF && !iac) iac = true, outcome.lines.emplace_back(6, line, 0xFF, std::vector<unsigned char>{});
            const bool is_control = (byte < 0x20 || byte == 0x7F) && byte != '\t' &&
                                    byte != '\r' && byte != 0x1B && byte != 0;
            if (is_control && !control) control = true, outcome.lines.emplace_back(4, line, byte, std::vector<unsigned char>{});
            if (!utf8 && utf8_at(file.data() + start, end - start, at - start, size)) {
                utf8 = true;
                outcome.lines.emplace_back(5, line, 0, std::vector<unsigned char>(
                    file.begin() + static_cast<long>(at), file.begin() + static_cast<long>(at + size)));
            }
        }
        start = end + 1;
        ++line;
    }
    outcome.totals.bytes = static_cast<std::int64_t>(length);
    outcome.totals.lines = std::count(file.begin(), file.end(), '\n') +
                           (length > 0 && file.back() != '\n' ? 1 : 0);
    outcome.totals.marks = static_cast<std::int64_t>(marks.size());

    // Display lines: without marks the file's own lines, with them each quote's pieces between
    // line feeds, around the ring.
    const auto add_wide = [&](const std::vector<unsigned char>& piece, std::int64_t piece_line) {
        const std::int64_t width = columns(piece);
        if (width > max_columns)
            outcome.lines.emplace_back(0, piece_line, width, std::vector<unsigned char>{});
    };
    if (marks.empty()) {
        std::vector<unsigned char> piece;
        std::int64_t piece_line = 1;
        for (std::size_t at = 0; at <= length; ++at) {
            if (at == length || file[at] == '\n') {
                add_wide(piece, piece_line);
                piece.clear();
                ++piece_line;
            } else {
                piece.push_back(file[at]);
            }
        }
        outcome.totals.failing = static_cast<std::int64_t>(length);
        return outcome;
    }

    // The quote p picks is the one after the first mark on the ring from p.
    std::vector<std::size_t> first_mark_from(length + 1, marks.front());
    for (std::size_t p = length; p-- > 0;)
        first_mark_from[p] = file[p] == '#' ? p : first_mark_from[p + 1];
    std::vector<std::int64_t> shown(length, 0), window_fails(length, 0), picks(length, 0);
    for (std::size_t p = 0; p < length; ++p) {
        std::size_t opening = 0, ignored = 0;
        if (door_finds(file, window, p, true, opening))
            ++shown[opening];
        else
            ++outcome.totals.failing;
        const std::size_t picked = first_mark_from[p];
        ++picks[picked];
        if (marks.size() > 1 && !door_finds(file, window, p, false, ignored)) ++window_fails[picked];
    }

    for (std::size_t index = 0; index < marks.size(); ++index) {
        const std::size_t mark = marks[index];
        const std::size_t closing = marks[(index + 1) % marks.size()];
        std::vector<unsigned char> text;
        std::vector<std::size_t> offsets;
        for (std::size_t at = (mark + 1) % length; at != closing; at = (at + 1) % length) {
            text.push_back(file[at]);
            offsets.push_back(at);
        }
        QuoteRecord quote{};
        quote.opening = static_cast<std::int64_t>(mark);
        quote.length = static_cast<std::int64_t>(text.size());
        quote.line_feeds = std::count(text.begin(), text.end(), '\n');
        quote.ends_with_line_end = !text.empty() && text.back() == '\n';
        quote.line = line_at(file, mark);
        quote.blank = true;
        for (std::size_t at = 0; at < text.size(); ++at)
            if (text[at] != '\n' && text[at] != '\r') {
                quote.line = line_at(file, offsets[at]);
                quote.blank = false;
                break;
            }
        quote.picks = picks[mark];
        quote.shown = shown[mark];
        quote.window_fails = window_fails[mark];
        outcome.quotes.push_back(quote);

        std::vector<unsigned char> piece;
        std::int64_t piece_line = line_at(file, (mark + 1) % length);
        for (std::size_t at = 0; at <= text.size(); ++at) {
            if (at == text.size() || text[at] == '\n') {
                add_wide(piece, piece_line);
                piece.clear();
                if (at + 1 < text.size()) piece_line = line_at(file, offsets[at + 1]);
            } else {
                piece.push_back(text[at]);
            }
        }
    }
    outcome.totals.quotes = static_cast<std::int64_t>(outcome.quotes.size());
    outcome.totals.most = outcome.totals.least = outcome.quotes.front();
    for (const QuoteRecord& quote : outcome.quotes) {
        if (quote.shown > outcome.totals.most.shown) outcome.totals.most = quote;
        if (quote.shown < outcome.totals.least.shown) outcome.totals.least = quote;
    }
    return outcome;
}

// ---------------------------------------------------------------------------------------------
// The importer

void append(void* context, const char* bytes, std::size_t size) {
    auto& out = *static_cast<std::vector<unsigned char>*>(context);
    out.insert(out.end(), bytes, bytes + size);
}

void no_line_fault(void*, const LineFinding& finding) {
    // A CP437 file may hold what reads as UTF-8 by chance.
    check(finding.fault == LineFault::utf8);
}

void no_quote_fault(void*, const QuoteRecord&) { check(false); }

// from: the charset the bytes are read in; null for UTF-8.
void import_passes_check(const std::uint8_t* data, std::size_t size, bool rot13,
                         const char* from, int max_lines = quotes::max_entry_lines) {
    std::vector<unsigned char> out;
    quotes::ImportCounts counts;
    {
        quotes::Importer importer(rot13, {&out, append, nullptr}, from, max_lines);
        if (!importer.ready()) return;
        const std::size_t half = size / 2;
        importer.feed(data, half);
        importer.feed(data + half, size - half);
        importer.end_file();
        counts = importer.finish();
    }
    if (counts.kept < 2) {
        check(out.empty());
        return;
    }
    quotes::ScanSettings settings;
    settings.max_line_feeds = max_lines + 1;
    quotes::DataScanner scanner(settings, {nullptr, no_line_fault, no_quote_fault});
    scanner.feed(out.data(), out.size());
    const quotes::ScanTotals totals = scanner.finish();
    check(totals.marks == counts.kept && totals.failing == 0);
    // The no-break space imports as a blank, and every stand-in counted is in the file.
    check(std::count(out.begin(), out.end(), 0xFF) == 0);
    check(std::count(out.begin(), out.end(), '?') >=
          counts.no_glyph + counts.control_glyph + counts.undecodable);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t window = 8 + (data[0] & 0x3F);
    const int max_columns = data[0] & 0x40 ? 79 : 3 + (data[0] & 0x3F);
    const std::vector<unsigned char> file(data + 1, data + size);
    if (file.size() > 4096) return 0;

    quotes::ScanSettings settings;
    settings.window = window;
    settings.max_columns = max_columns;
    const Outcome whole = scan(file, settings, {});
    same(whole, model(file, window, max_columns));

    // Cuts where the bytes say, so that blocks end on every kind of byte.
    std::vector<std::size_t> cuts;
    for (std::size_t at = 0; at < file.size(); ++at)
        if (file[at] % 7 == 0 && (cuts.empty() || at > cuts.back())) cuts.push_back(at);
    same(whole, scan(file, settings, cuts));
    std::vector<std::size_t> every_byte(file.size());
    for (std::size_t at = 0; at < file.size(); ++at) every_byte[at] = at;
    same(whole, scan(file, settings, every_byte));

    import_passes_check(data + 1, size - 1, data[0] & 0x80, nullptr);
    import_passes_check(data + 1, size - 1, data[0] & 0x80, "ISO-8859-1");
    import_passes_check(data + 1, size - 1, data[0] & 0x80, nullptr, quotes::most_entry_lines);
    return 0;
}
