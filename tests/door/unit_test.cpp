// SPDX-License-Identifier: MIT
// The door's pieces on their own: name capitalisation, the generator and the position it picks,
// the quote cut from a window, line counting, the clock texts. (The window read from a data file
// and the colours written to the line: descriptor_test.cpp.)

#include <cstdint>
#include <cstring>
#include <ctime>
#include <gtest/gtest.h>
#include <string>
#include <string_view>
#include <vector>

#include "door/quote.hpp"
#include "door/random.hpp"
#include "door/startup.hpp"
#include "door/time_date.hpp"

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
// take_quote

constexpr std::size_t window_bytes = 4097;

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
