// SPDX-License-Identifier: MIT
// The shared pieces that need no line and no file: CP437 art and decimal numbers.

#include <gtest/gtest.h>
#include <climits>
#include <string>
#include <string_view>
#include <utility>

#include "common/cp437.hpp"
#include "text/decimal.hpp"

namespace {

using namespace cp437::literals;

TEST(Cp437, ArtBecomesSingleBytesAndKeepsEscapes) {
    constexpr auto art = u8"\e[0;1;30m┌"_cp437 + cp437::repeat<3>(u8"─"_cp437) + u8"┐"_cp437 +
                         cp437::blanks<2>() + u8"█▀▄═"_cp437;
    EXPECT_EQ(art.view(), "\x1b[0;1;30m\xDA\xC4\xC4\xC4\xBF  \xDB\xDF\xDC\xCD");
    static_assert(art.size == 9 + 5 + 2 + 4);
}

TEST(Text, DecimalPrintsAsPercentD) {
    const std::pair<long, std::string> cases[] = {
        {0, "0"}, {7, "7"}, {-2, "-2"}, {32767, "32767"}, {-32768, "-32768"},
        {LONG_MIN, std::to_string(LONG_MIN)}};
    for (const auto& [value, text] : cases)
        EXPECT_EQ(std::string_view(text::Decimal(value)), text) << value;
}

// Up to `most` and no further, whatever `most` is: a number past it is refused, not wrapped.
TEST(Text, ReadDecimalTakesNothingPastMost) {
    const std::string past_long = std::to_string(LONG_MAX) + "0";
    const struct {
        std::string text;
        long most;
        long expected;  // -1: refused
    } cases[] = {
        {"0", 9, 0},
        {"7", 5, -1},
        {"65535", 65535, 65535},
        {"65536", 65535, -1},
        {"", 9, -1},
        {"+1", 9, -1},
        {std::to_string(LONG_MAX), LONG_MAX, LONG_MAX},
        {"9223372036854775808", LONG_MAX, -1},
        {past_long, LONG_MAX, -1},
        // A drop file's time left: past 32 bits, where long is 32 bits wide, wraps to 0.
        {"4294967296", 999999999, -1},
    };
    for (const auto& row : cases) {
        long value = -1;
        text::read_decimal(row.text, row.most, value);
        EXPECT_EQ(value, row.expected) << row.text;
    }
}

}  // namespace
