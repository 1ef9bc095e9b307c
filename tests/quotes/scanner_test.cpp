// SPDX-License-Identifier: MIT
// The data file scanner on its own: each quote's chances against the door's own window and mark
// search run from every position, the columns of a display line, and the same findings however
// the bytes are cut into blocks.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <string>
#include <tuple>
#include <unistd.h>
#include <vector>

#include "common/data_files.hpp"
#include "door/quote.hpp"
#include "quotes/scanner.hpp"
#include "tests/support/cases.hpp"
#include "tests/support/door_directory.hpp"

namespace {

using namespace std::string_literals;
using support::PrintTo;

// Everything the scanner reports, in the order it does.
struct Scan {
    std::vector<std::tuple<int, std::int64_t, std::int64_t, std::string>> lines;
    std::vector<quotes::QuoteRecord> quotes;
    quotes::ScanTotals totals;
};

void keep_line(void* context, const quotes::LineFinding& finding) {
    static_cast<Scan*>(context)->lines.emplace_back(
        static_cast<int>(finding.fault), finding.line, finding.value,
        std::string(reinterpret_cast<const char*>(finding.bytes),
                    static_cast<std::size_t>(finding.byte_count)));
}

void keep_quote(void* context, const quotes::QuoteRecord& quote) {
    static_cast<Scan*>(context)->quotes.push_back(quote);
}

Scan scan(const std::string& bytes, std::size_t block, int max_columns = 79) {
    Scan result;
    quotes::ScanSettings settings;
    settings.every_quote = true;
    settings.max_columns = max_columns;
    quotes::DataScanner scanner(settings, {&result, keep_line, keep_quote});
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    for (std::size_t at = 0; at < bytes.size(); at += block)
        scanner.feed(data + at, std::min(block, bytes.size() - at));
    result.totals = scanner.finish();
    return result;
}

// ---------------------------------------------------------------------------------------------
// Chances, against the door

// What the door does from every position of a file: the opening mark of the quote it shows,
// and how many positions fail.
struct DoorOutcome {
    std::map<std::int64_t, std::int64_t> shown;
    std::int64_t failing = 0;
};

DoorOutcome run_door_everywhere(const std::string& bytes) {
    support::DoorDirectory directory;
    directory.write("VELMORA.0", bytes);
    const int file = ::open(directory.file("VELMORA.0").c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_GE(file, 0);
    DoorOutcome outcome;
    static char window[data_files::window_size + 1];
    for (std::int64_t position = 0; position < static_cast<std::int64_t>(bytes.size());
         ++position) {
        std::memset(window, 0, sizeof window);
        const long first = door::fill_window(file, position, window);
        const char* quote = door::take_quote(window);
        if (!quote) {
            ++outcome.failing;
            continue;
        }
        const long mark = quote - window - 1;
        ++outcome.shown[mark < first ? position + mark : mark - first];
    }
    ::close(file);
    return outcome;
}

// The first mark at or after each position, on the ring.
std::int64_t picked_by(const std::string& bytes, std::size_t position) {
    const std::size_t mark = bytes.find('#', position);
    return static_cast<std::int64_t>(mark != std::string::npos ? mark : bytes.find('#'));
}

struct ChanceCase {
    std::string name;
    std::string bytes;
};

class ScannerChance : public ::testing::TestWithParam<ChanceCase> {};

TEST_P(ScannerChance, IsWhatTheDoorShowsFromEveryPosition) {
    const std::string& bytes = GetParam().bytes;
    const DoorOutcome door = run_door_everywhere(bytes);
    // Without its NULs the file fails only where the window is too short.
    std::string without_nuls = bytes;
    std::replace(without_nuls.begin(), without_nuls.end(), '\0', 'x');
    const DoorOutcome short_window = run_door_everywhere(without_nuls);
    std::map<std::int64_t, std::int64_t> window_fails;
    for (std::size_t position = 0; position < bytes.size(); ++position)
        ++window_fails[picked_by(bytes, position)];
    for (const auto& [mark, count] : short_window.shown) window_fails[mark] -= count;

    const Scan result = scan(bytes, 1 << 16);
    EXPECT_EQ(result.totals.failing, door.failing);
    std::int64_t picks = 0;
    for (const quotes::QuoteRecord& quote : result.quotes) {
        SCOPED_TRACE("quote after the mark at " + std::to_string(quote.opening));
        EXPECT_EQ(quote.shown, door.shown.count(quote.opening) ? door.shown.at(quote.opening) : 0);
        if (result.totals.marks > 1) {
            EXPECT_EQ(quote.window_fails, window_fails[quote.opening]);
        }
        picks += quote.picks;
    }
    EXPECT_EQ(picks, static_cast<std::int64_t>(bytes.size()));
}

std::string quote_of(std::size_t length, char fill) { return std::string(length, fill); }

INSTANTIATE_TEST_SUITE_P(
    Files, ScannerChance,
    ::testing::ValuesIn(std::vector<ChanceCase>{
        // Neighbours of 4094 bytes together just fit one window; 4095 do not.
        {"NeighboursFit", "#" + quote_of(2047, 'a') + "#" + quote_of(2047, 'b') + "#c"},
        {"NeighboursOneByteOver", "#" + quote_of(2048, 'a') + "#" + quote_of(2047, 'b') + "#c"},
        {"NeighboursFarOver", "#" + quote_of(3000, 'a') + "#" + quote_of(3000, 'b') + "#c#dd"},
        // A file of exactly one window holds its marks from every position; one byte more
        // does not.
        {"OneWindowExactly", "#" + quote_of(2000, 'a') + "#" + quote_of(2094, 'b')},
        {"OneByteOverOneWindow", "#" + quote_of(2000, 'a') + "#" + quote_of(2095, 'b')},
        // The text before the first mark and after the last is one quote.
        {"AroundTheEnd", quote_of(1500, 'h') + "#" + "short" + "#" + quote_of(2700, 't')},
        {"NulInAQuote", "#one\n#t\0o\n#three\n#four\n"s},
        {"NulBeforeAMark", "#one\n#two\0\n#three\n"s},
        {"NulAroundTheEnd", "he\0ad#one\n#two\n#tail\n"s},
        // One mark: the door finds it twice only while its second read reaches it again.
        {"OneMarkSmallFile", quote_of(50, 'a') + "#" + quote_of(49, 'b')},
        {"OneMarkPastHalfAWindow", quote_of(2500, 'a') + "#" + quote_of(499, 'b')},
        {"OneMarkBeyondAWindow", quote_of(2500, 'a') + "#" + quote_of(2500, 'b')},
        {"EmptyQuotes", "##one\n##"},
    }),
    support::case_name);

// ---------------------------------------------------------------------------------------------
// Blocks

// Every kind of byte, marks at block edges, long and wrapping lines, a quote around the end.
std::string mixed_file() {
    std::string bytes = "head\twithout a mark " + std::string(70, 'h') + "\n";
    for (int round = 0; round < 40; ++round) {
        bytes += "#\n";
        bytes += "Caf\xC3\xA9 \xE2\x82\xAC " + std::to_string(round) + "\r\n";
        bytes += std::string(static_cast<std::size_t>(round * 5), 'w') + "\n";
        if (round % 3 == 0) bytes += "tab\there\x1B[0m bell\a nul"s + '\0' + "\n";
        if (round % 4 == 0) bytes += "\xB3\xC4\xDA box \xFF\v\f\x7F\n";
        if (round % 6 == 0) bytes += "#\r\n\n";  // a quote of line ends alone
        if (round % 5 == 0) (bytes += '#').append(63, 'x') += "#\n";
        if (round % 7 == 0) bytes += "no line end";
    }
    return bytes + "tail\tcontinues the head";
}

TEST(ScannerBlocks, GiveTheSameFindingsWhateverTheirSize) {
    const std::string bytes = mixed_file();
    const Scan whole = scan(bytes, bytes.size());
    ASSERT_GT(whole.lines.size(), 20u);
    ASSERT_GT(whole.quotes.size(), 40u);
    const auto same = [&whole](const Scan& other) {
        EXPECT_EQ(other.lines, whole.lines);
        ASSERT_EQ(other.quotes.size(), whole.quotes.size());
        for (std::size_t at = 0; at < whole.quotes.size(); ++at) {
            const quotes::QuoteRecord& a = whole.quotes[at];
            const quotes::QuoteRecord& b = other.quotes[at];
            EXPECT_EQ(std::tie(a.line, a.opening, a.length, a.line_feeds, a.ends_with_line_end,
                               a.blank, a.picks, a.shown, a.window_fails),
                      std::tie(b.line, b.opening, b.length, b.line_feeds, b.ends_with_line_end,
                               b.blank, b.picks, b.shown, b.window_fails));
        }
        EXPECT_EQ(other.totals.lines, whole.totals.lines);
        EXPECT_EQ(other.totals.failing, whole.totals.failing);
    };
    for (std::size_t block : {1u, 7u, 63u, 64u, 65u, 1000u}) {
        SCOPED_TRACE("blocks of " + std::to_string(block));
        same(scan(bytes, block));
    }
}

// ---------------------------------------------------------------------------------------------
// Columns

// The door shows a display line in as many columns as the wider of its two modes takes: without
// colour shifting the terminal's (tab stops, nothing for CR and controls), with it one for each
// printable byte, CP437 glyph and blank (tab, VT, FF, CR), nothing for other controls.
struct ColumnCase {
    std::string name;
    std::string line;
    std::int64_t columns;
};

class ScannerColumns : public ::testing::TestWithParam<ColumnCase> {};

TEST_P(ScannerColumns, AreTheWiderModesColumns) {
    const ColumnCase& row = GetParam();
    // With room for no column, every display line that takes one is reported: here only the
    // line between the two marks' lines.
    std::string bytes = "#\n";
    (bytes += row.line) += "\n#\n";
    std::vector<std::pair<std::int64_t, std::int64_t>> wide;
    for (const auto& [fault, line, columns, ignored] : scan(bytes, bytes.size(), 0).lines)
        if (fault == static_cast<int>(quotes::LineFault::wide)) wide.emplace_back(line, columns);
    EXPECT_EQ(wide, (std::vector<std::pair<std::int64_t, std::int64_t>>{{2, row.columns}}));
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ScannerColumns,
    ::testing::ValuesIn(std::vector<ColumnCase>{
        {"Printable", "A quote.", 8},
        {"TabToTheNextStop", "a\tb", 9},
        // A CP437 glyph is one column in both modes: é ü ß and a box corner.
        {"Glyphs", "\x82\x81\xE1\xDA", 4},
        // With colour shifting a CR is a blank, and the glyphs still count.
        {"GlyphsBeforeCarriageReturns", "\x82\x82\r\r", 4},
        {"FormFeedAndVerticalTab", "\v\fab", 4},
    }),
    support::case_name);

}  // namespace
