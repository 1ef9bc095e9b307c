// SPDX-License-Identifier: MIT
// The held input under every console: bytes held after those held already, as far as there is
// room; keys handed back in front; typed lines taken up to their line feed.

#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "platform/held_input.hpp"
#include "tests/support/cases.hpp"

namespace {

using support::PrintTo;

constexpr std::size_t room = 512;

struct HeldCase {
    const char* name;
    std::vector<std::string> held;  // each held in one call, in order
    std::string handed_back;        // unread one by one, in this order, after the holds
    std::string taken;              // every byte then taken
};

class HeldInput : public testing::TestWithParam<HeldCase> {};

TEST_P(HeldInput, GivesTheBytesInOrder) {
    held_input::clear();
    for (const std::string& bytes : GetParam().held) held_input::hold(bytes.data(), bytes.size());
    for (char byte : GetParam().handed_back) held_input::unread(static_cast<unsigned char>(byte));
    std::string taken;
    while (held_input::any()) taken += static_cast<char>(held_input::take());
    EXPECT_EQ(taken, GetParam().taken);
}

const std::string full(room, 'f');

INSTANTIATE_TEST_SUITE_P(
    Cases, HeldInput,
    testing::ValuesIn(std::vector<HeldCase>{
        {"HeldInOrder", {"ab", "cd"}, "", "abcd"},
        {"HandedBackInFront", {"cd"}, "ba", "abcd"},
        {"NothingHeldOneHandedBack", {}, "k", "k"},
        {"NoRoomLeftKeepsTheFirst", {full, "xyz"}, "", full},
        {"HandedBackWhenFullTheLastGivesWay", {full}, "k", "k" + full.substr(1)},
    }),
    support::case_name);

TEST(HeldLines, StopAtTheLineFeedOrTheSize) {
    held_input::clear();
    const std::string typed = "one\ntwo words\n";
    held_input::hold(typed.data(), typed.size());
    char into[8];
    EXPECT_EQ(std::string(into, held_input::take_line(into, sizeof into)), "one\n");
    EXPECT_EQ(std::string(into, held_input::take_line(into, sizeof into)), "two word");
    EXPECT_EQ(std::string(into, held_input::take_line(into, sizeof into)), "s\n");
    EXPECT_FALSE(held_input::any());
}

}  // namespace
