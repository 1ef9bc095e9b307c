// SPDX-License-Identifier: MIT
// The door's pieces on their own: name capitalisation, the generator and the position it picks,
// the ring window and the quote cut from it, line counting, colour shifting, the clock texts.

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

#include "common/output.hpp"
#include "door/quote.hpp"
#include "door/random.hpp"
#include "door/shift.hpp"
#include "door/startup.hpp"
#include "door/time_date.hpp"
#include "tests/support/attached_line.hpp"
#include "tests/support/door_directory.hpp"

namespace {

using namespace std::string_literals;

// ---------------------------------------------------------------------------------------------
// capitalize_name

TEST(CapitalizeName, RewritesEachWordAndMcNames) {
    struct Case {
        const char* name;
        const char* expected;
    };
    const Case cases[] = {
        {"JOHN DOE", "John Doe"},
        {"mcdonald", "McDonald"},
        {"MCDONALD", "McDonald"},
        {"MACDONALD", "Macdonald"},
        {"j.r. EWING", "J.R. Ewing"},
        {"O'BRIEN", "O'brien"},
        {"ANNE-MARIE", "Anne-marie"},
        {"DE MCKAY", "De McKay"},
        {"EMCEE", "Emcee"},  // the M does not begin a word
        {"MCMCX", "McMcX"},  // the M raised at position 2 counts for position 4
        {"MC", "Mc"},
        {"  BOB", "  Bob"},
        {"", ""},
        // A byte above 127 stays as it is and does not begin a word.
        {"\xC9LAN", "\xC9lan"},
        {"Z\xC9LIE \x9AMIT", "Z\xC9lie \x9Amit"},
        {"\x8E\x84", "\x8E\x84"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE("name \""s + test.name + "\"");
        char name[door::caller_name_size] = {};
        std::strcpy(name, test.name);
        door::capitalize_name(name);
        EXPECT_EQ(std::string(name), test.expected);
    }
}

// ---------------------------------------------------------------------------------------------
// generator

TEST(Generator, SeededWithOneGivesTheKnownDraws) {
    door::generator::srand(1);
    const int expected[] = {346, 130, 10982, 1090, 11656};
    for (int draw : expected) EXPECT_EQ(door::generator::rand(), draw);
}

TEST(Generator, ReseedingRestartsTheSequence) {
    door::generator::srand(1);
    for (int skipped = 0; skipped < 7; ++skipped) door::generator::rand();
    door::generator::srand(1);
    EXPECT_EQ(door::generator::rand(), 346);
    EXPECT_EQ(door::generator::rand(), 130);
}

// Known draws across the seed range, worked out from the arithmetic (state × 22695477 + 1 modulo
// 2^32, bits 16 to 30): the first three and the 2000th. 0xFFFF would give 32421 first if the
// seed were widened with its sign.
struct KnownDraws {
    std::uint16_t seed;
    int first[3];
    int two_thousandth;
};

TEST(Generator, GivesTheKnownDrawsOverTheWholeSeedRange) {
    const KnownDraws known[] = {
        {0, {0, 346, 130}, 20355},
        {1, {346, 130, 10982}, 11970},
        {0x7FFF, {9664, 11694, 17893}, 10788},
        {0x8000, {10010, 11478, 28745}, 2403},
        {0xFFFF, {19674, 22826, 13739}, 25604},
    };
    for (const KnownDraws& row : known) {
        SCOPED_TRACE("seed " + std::to_string(row.seed));
        door::generator::srand(row.seed);
        for (int expected : row.first) EXPECT_EQ(door::generator::rand(), expected);
        int got = 0;
        for (int draw = 4; draw <= 2000; ++draw) {
            got = door::generator::rand();
            ASSERT_GE(got, 0) << "draw " << draw;
            ASSERT_LE(got, 32767) << "draw " << draw;
        }
        EXPECT_EQ(got, row.two_thousandth);
    }
}

// ---------------------------------------------------------------------------------------------
// quote_position

TEST(QuotePosition, ScalesBothDrawsAndWrapsByTheLength) {
    constexpr std::int64_t huge = std::int64_t{1} << 40;
    constexpr std::int64_t gib = std::int64_t{1} << 30;
    constexpr std::int64_t largest_sum = std::int64_t{32766} * 32767 + 32766;  // 1,073,676,288
    struct Case {
        int r1, r2;
        std::int64_t length;
        std::int64_t expected;
    };
    const Case cases[] = {
        {0, 0, huge, 0},                  // r = 0 gives q = 0
        {1, 1, huge, 0},                  // r = 1 gives q = 0 too
        {5, 0, huge, 4 * 32767},          // r = 5 gives q = 4, scaled by 32767
        {0, 5, huge, 4},
        {32767, 32767, huge, largest_sum},  // r = 32767 gives q = 32766
        {5, 5, 100, 72},                  // 131072 % 100
        {32767, 32767, 1000, 288},
        {12345, 678, 1, 0},
        {32767, 32767, largest_sum, 0},
        {32767, 32767, largest_sum + 1, largest_sum},
        // Beyond 2 GiB and beyond 4 GiB: a length cut to 32 bits would give 0, negative or
        // tiny divisors.
        {32767, 32767, 2 * gib, largest_sum},
        {32767, 32767, 3 * gib, largest_sum},
        {32767, 32767, 4 * gib, largest_sum},
        {32767, 32767, 4 * gib + 100, largest_sum},
        {20000, 30000, 4 * gib + 100, std::int64_t{19999} * 32767 + 29999},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE("r1 " + std::to_string(test.r1) + ", r2 " + std::to_string(test.r2) +
                     ", length " + std::to_string(test.length));
        const std::int64_t position = data_files::quote_position(test.r1, test.r2, test.length);
        EXPECT_EQ(position, test.expected);
        EXPECT_GE(position, 0);
        EXPECT_LT(position, test.length);
    }
}

// ---------------------------------------------------------------------------------------------
// fill_window and take_quote

// A data file in a fresh folder, open for reading.
class DataFile {
public:
    explicit DataFile(std::string_view contents) {
        directory_.write("VELMORA.0", contents);
        descriptor_ = ::open(directory_.file("VELMORA.0").c_str(), O_RDONLY | O_CLOEXEC);
        EXPECT_GE(descriptor_, 0);
    }
    ~DataFile() {
        if (descriptor_ >= 0) ::close(descriptor_);
    }
    DataFile(const DataFile&) = delete;
    DataFile& operator=(const DataFile&) = delete;
    int descriptor() const { return descriptor_; }

private:
    support::DoorDirectory directory_;
    int descriptor_ = -1;
};

// Bytes without marks or NULs whose neighbours differ, so a shifted window shows.
std::string patterned(std::size_t length) {
    std::string bytes;
    for (std::size_t at = 0; at < length; ++at) bytes += static_cast<char>('0' + at % 75);
    return bytes;
}

constexpr std::size_t window_bytes = 4097;

TEST(FillWindow, IsAViewOfTheRingFromThePosition) {
    const std::string hundred = patterned(100);
    const std::string full = patterned(4096);
    const std::string longer = patterned(5000);
    struct Case {
        const char* label;
        const std::string& file;
        std::int64_t position;
        long first_read;
        std::string expected;  // the window's leading bytes; the rest is zero
    };
    const Case cases[] = {
        // The last 10 bytes, then the whole file from its start, then zeros.
        {"100 bytes at 90", hundred, 90, 10, hundred.substr(90) + hundred},
        {"100 bytes at 0", hundred, 0, 100, hundred + hundred},
        // One read fills the window; its last byte stays zero.
        {"4096 bytes at 0", full, 0, 4096, full},
        {"4096 bytes at 1", full, 1, 4095, full.substr(1) + full.substr(0, 1)},
        {"5000 bytes at 0", longer, 0, 4096, longer.substr(0, 4096)},
        {"5000 bytes at 4000", longer, 4000, 1000, longer.substr(4000) + longer.substr(0, 3096)},
        {"5000 bytes at 904", longer, 904, 4096, longer.substr(904)},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.label);
        const DataFile file(test.file);
        char window[window_bytes] = {};
        EXPECT_EQ(door::fill_window(file.descriptor(), test.position, window), test.first_read);
        const std::string expected = test.expected + std::string(window_bytes - test.expected.size(), '\0');
        EXPECT_EQ(std::string(window, window_bytes), expected);
        EXPECT_EQ(window[window_bytes - 1], '\0');
    }
}

TEST(FillWindow, AFailedFirstReadGivesMinusOne) {
    const support::DoorDirectory directory;
    const int folder = ::open(directory.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    char window[window_bytes] = {};
    EXPECT_EQ(door::fill_window(folder, 0, window), -1);
    EXPECT_EQ(std::string(window, window_bytes), std::string(window_bytes, '\0'));
    ::close(folder);
}

TEST(ChooseFromRing, TakesTheQuoteAfterTheFirstMarkAtOrAfterThePosition) {
    // The ring "lta#alpha#beta#de": the quote after the last mark runs on into "lta".
    const std::string wrapping = "lta#alpha#beta#de";
    // Marks first and last: the ring holds an empty quote between the last mark and the first.
    const std::string marked_ends = "#one#two#";
    const std::string lines = "#first\r\n#second line\r\nand more\r\n";
    const std::string too_far = "#" + std::string(5000, 'x') + "#";
    struct Case {
        const char* label;
        const std::string& file;
        std::int64_t position;
        const char* expected;  // null: no quote in the window
    };
    const Case cases[] = {
        {"inside the wrapped quote", wrapping, 0, "alpha"},
        {"on a mark", wrapping, 3, "alpha"},
        {"on a quote's first byte", wrapping, 4, "beta"},
        {"on the mark after a quote", wrapping, 9, "beta"},
        {"inside a quote", wrapping, 11, "delta"},
        {"on the last mark", wrapping, 14, "delta"},
        {"after the last mark", wrapping, 15, "alpha"},
        {"on the last byte", wrapping, 16, "alpha"},
        {"first byte, a mark", marked_ends, 0, "one"},
        {"on the middle mark", marked_ends, 4, "two"},
        {"inside the last quote", marked_ends, 5, ""},
        {"on the last byte, a mark", marked_ends, 8, ""},
        {"line ends belong to the quote", lines, 0, "first\r\n"},
        {"a quote of two lines", lines, 1, "second line\r\nand more\r\n"},
        {"closing mark outside the window", too_far, 0, nullptr},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.label + ", position "s + std::to_string(test.position));
        const DataFile file(test.file);
        char window[window_bytes] = {};
        ASSERT_GE(door::fill_window(file.descriptor(), test.position, window), 0);
        const char* got = door::take_quote(window);
        if (!test.expected) {
            EXPECT_EQ(got, nullptr);
            continue;
        }
        ASSERT_NE(got, nullptr);
        EXPECT_EQ(std::string(got), test.expected);
    }
}

TEST(TakeQuote, CutsInPlaceBetweenTheFirstTwoMarks) {
    struct Case {
        std::string window;
        std::ptrdiff_t start;  // where the quote begins in the window; -1: no quote
        const char* expected;
    };
    const Case cases[] = {
        {"skip#kept#rest#", 5, "kept"},
        {"x##y#", 2, ""},
        {"##", 1, ""},
        {"", -1, nullptr},
        {"no marks", -1, nullptr},
        {"#one mark only", -1, nullptr},
        {"trailing#", -1, nullptr},
        // The search ends at the first zero byte; a mark behind it doesn't count.
        {"#open"s + '\0' + "#closed#", -1, nullptr},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE("window \"" + test.window + "\"");
        char window[window_bytes] = {};
        std::memcpy(window, test.window.data(), test.window.size());
        const char* got = door::take_quote(window);
        if (test.start < 0) {
            EXPECT_EQ(got, nullptr);
            continue;
        }
        // The quote lives in the window itself, closed where its closing mark was.
        ASSERT_EQ(got, window + test.start);
        EXPECT_EQ(std::string(got), test.expected);
        EXPECT_EQ(window[test.start + static_cast<std::ptrdiff_t>(std::strlen(test.expected))], '\0');
    }
}

// ---------------------------------------------------------------------------------------------
// count_lines

TEST(CountLines, CountsTheLineFeedsOfTheQuote) {
    struct Case {
        const char* text;
        int expected;
    };
    const Case cases[] = {
        {"", 0},
        {"one line, no end", 0},
        {"first\r\nsecond\r\n", 2},  // CR LF once per pair, the final one included
        {"a\nb", 1},
        {"\n\n\n", 3},
        {"\r\r", 0},
        {"lf\n\rcr\n", 2},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE("quote \""s + test.text + "\"");
        EXPECT_EQ(door::count_lines(test.text), test.expected);
    }
}

// ---------------------------------------------------------------------------------------------
// print_shifted

// What one call writes to the caller's line, exactly.
std::string shifted(const char* text, door::ColorScheme scheme) {
    std::FILE* capture = std::tmpfile();
    EXPECT_NE(capture, nullptr);
    if (!capture) return {};
    {
        support::AttachedLine line(::fileno(capture));
        door::print_shifted(text, scheme);
    }

    std::string written;
    char block[512];
    ::lseek(::fileno(capture), 0, SEEK_SET);
    for (ssize_t count; (count = ::read(::fileno(capture), block, sizeof block)) > 0;)
        written.append(block, static_cast<std::size_t>(count));
    std::fclose(capture);
    return written;
}

TEST(PrintShifted, WritesAnSgrBeforeEachVisibleCharacter) {
    const std::string red = "\e[0;31m", magenta = "\e[0;35m", bold = "\e[1m";
    struct Case {
        const char* label;
        const char* text;
        door::ColorScheme scheme;
        std::string expected;  // on the wire, LF already as CR LF
    };
    const Case cases[] = {
        {"empty text", "", 1, ""},
        {"lower case in scheme 1", "aa", 1, "\e[1ma\e[1ma"},
        {"mixed classes in scheme 4", "Hi 5.", 4, magenta + "H" + bold + "i " + magenta + "5" + magenta + "."},
        {"line feed", "a\nb", 1, bold + "a \r\n" + bold + "b"},
        {"CR LF", "a\r\nb", 1, bold + "a  \r\n" + bold + "b"},
        {"tab, vertical tab, form feed", "\t\v\f", 1, "   "},
        {"scheme 0", "Zz", 0, "\e[0;32mZ\e[1mz"},
        {"scheme 2", "aB", 2, "\e[0ma\e[0;1mB"},
        {"digit in scheme 3", "7", 3, "\e[0;1;36m7"},
        {"lower case in scheme 3", "x", 3, "\e[0;36mx"},
        {"punctuation at each range edge", "!/:@[`{~", 1,
         red + "!" + red + "/" + red + ":" + red + "@" + red + "[" + red + "`" + red + "{" + red + "~"},
        {"letters and digits at their edges", "AZaz09", 1,
         red + "A" + red + "Z" + bold + "a" + bold + "z" + red + "0" + red + "9"},
        {"control bytes and DEL", "\x01\x08\x0E\x1B\x1F\x7F", 1, ""},
        // CP437 letters and glyphs as they are, without an SGR: in the colours in force.
        {"high bytes", "a\x80\xC4\xFF" "b", 1, bold + "a\x80\xC4\xFF" + bold + "b"},
        {"high bytes in scheme 3", "\x82X\xE1", 3, "\x82\e[0;1;36mX\xE1"},
        {"escape sequence loses its ESC", "\e[31mX", 4,
         magenta + "[" + magenta + "3" + magenta + "1" + bold + "m" + magenta + "X"},
        {"scheme 5", "abc", 5, ""},
        {"scheme -1", "abc", -1, ""},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.label);
        EXPECT_EQ(shifted(test.text, test.scheme), test.expected);
    }
}

// ---------------------------------------------------------------------------------------------
// clock_texts

TEST(ClockTexts, TwoDigitFieldsForTimeAndDate) {
    struct Case {
        int year, month, day, hour, minute, second;
        const char* time;
        const char* date;
    };
    const Case cases[] = {
        {2000, 1, 1, 9, 5, 3, "09:05:03", "01/01/00"},
        {1999, 12, 31, 23, 59, 59, "23:59:59", "12/31/99"},
        {2026, 12, 22, 13, 5, 0, "13:05:00", "12/22/26"},
        {1905, 7, 4, 0, 0, 0, "00:00:00", "07/04/05"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(std::string(test.date) + " " + test.time);
        std::tm local{};
        local.tm_year = test.year - 1900;
        local.tm_mon = test.month - 1;
        local.tm_mday = test.day;
        local.tm_hour = test.hour;
        local.tm_min = test.minute;
        local.tm_sec = test.second;
        const door::ClockTexts texts = door::clock_texts(local);
        EXPECT_EQ(std::string(texts.time, sizeof texts.time), test.time + "\0"s);
        EXPECT_EQ(std::string(texts.date, sizeof texts.date), test.date + "\0"s);
    }
}

}  // namespace
