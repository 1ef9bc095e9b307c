// SPDX-License-Identifier: MIT
// The tests' own exact-bytes comparison: a failure names the first byte that differs and shows
// both sides around it as a reader takes them.

#include <gtest/gtest.h>
#include <string>

#include "tests/support/bytes.hpp"

namespace {

TEST(SameBytes, ShowsTheFirstDifferenceAsGlyphsAndNamedSequences) {
    EXPECT_TRUE(support::same_bytes("\xC4\xC4\r\n", "\xC4\xC4\r\n"));

    // The difference lies beyond the first 40 bytes, in a colour's parameter.
    const std::string rule(60, '\xC4');
    const testing::AssertionResult differs =
        support::same_bytes(rule + "\e[0;35mHi\r\n", rule + "\e[0;36mHi\r\n");
    ASSERT_FALSE(differs);
    const std::string message = differs.message();
    EXPECT_NE(message.find("differ first at byte 65 (71 expected, 71 seen)"), std::string::npos)
        << message;
    EXPECT_NE(message.find("expected: \u2026\u2500\u2500"), std::string::npos) << message;
    EXPECT_NE(message.find("\u25B6\u27E8SGR 0;35\u27E9Hi\u27E8CR\u27E9\u27E8LF\u27E9"), std::string::npos)
        << message;
    EXPECT_NE(message.find("\u25B6\u27E8SGR 0;36\u27E9Hi"), std::string::npos) << message;

    // One side ends where the other goes on; 0xFF and a lone UTF-8 byte show by their value.
    const std::string shorter = support::same_bytes("ab\xFF", "ab").message();
    EXPECT_NE(shorter.find("expected: ab\u25B6\u27E8FF\u27E9"), std::string::npos) << shorter;
    EXPECT_NE(shorter.find("seen:     ab\u25B6\u27E8end\u27E9"), std::string::npos) << shorter;
    EXPECT_EQ(support::readable("\xC3\xA9\xA9\e[?25l\e[13D\a", support::Charset::utf8),
              "\u00E9\u27E8A9\u27E9\u27E8DECRST ?25\u27E9" "\u27E8CUB 13\u27E9\u27E8BEL\u27E9");
}

}  // namespace
