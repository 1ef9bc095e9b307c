// SPDX-License-Identifier: MIT
// The telnet reader of a caller's socket, the same on every platform: the keys among the
// commands, every byte a key after the board's telnet work, and the look-ahead over a block.

#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "platform/telnet.hpp"
#include "tests/support/cases.hpp"

namespace {

using support::PrintTo;

using namespace std::string_literals;

// The keys telnet::Keys finds in bytes.
std::string keys_in(std::string_view bytes, bool commands = true) {
    telnet::Keys filter(commands);
    std::string keys;
    for (char byte : bytes) {
        unsigned char found[2];
        const std::size_t count = filter.take(static_cast<unsigned char>(byte), found);
        keys.append(reinterpret_cast<const char*>(found), count);
    }
    return keys;
}

struct TelnetCase {
    const char* name;
    std::string sent;
    std::string keys;
};

class TelnetKeys : public testing::TestWithParam<TelnetCase> {};

TEST_P(TelnetKeys, AreTheKeysAmongTheCommands) {
    EXPECT_EQ(keys_in(GetParam().sent), GetParam().keys);
}

INSTANTIATE_TEST_SUITE_P(
    Streams, TelnetKeys,
    testing::ValuesIn(std::vector<TelnetCase>{
        {"PlainBytes", "ab\x7f\x80\xfe", "ab\x7f\x80\xfe"},
        {"OptionCommands", "\xff\xfb\x01" "a\xff\xfc\x03\xff\xfd\x18\xff\xfe\x1f" "b", "ab"},
        {"AnOptionThatIsIac", "\xff\xfd\xff" "a", "a"},
        {"Subnegotiation", "\xff\xfa\x18\x00VT100\xff\xf0" "a"s, "a"},
        {"IacIacInsideSubnegotiation", "\xff\xfa\x18\xff\xff\x01\xff\xf0" "a", "a"},
        {"TwoByteCommands", "\xff\xf1" "a\xff\xf6\xff\xf9" "b", "ab"},
        {"IacIacIsTheKeyFF", "\xff\xff" "a", "\xff" "a"},
        {"IacBeforeNoCommand", "\xff" "a", "\xff" "a"},
        {"CrNulAndCrLfAreOneEnter", "a\r\0b\r\nc"s, "a\rb\rc"},
        {"CrAloneAndCrCr", "\ra\r\r\n", "\ra\r\r"},
        {"LfAlone", "\na", "\na"},
        {"CommandBetweenCrAndLf", "\r\xff\xf1\n", "\r"},
        {"IacIacAfterCrThenLf", "\r\xff\xff\n", "\r\xff\n"},
    }),
    support::case_name);

// After the board's telnet work no byte is a command; the CR rules still hold.
class BoardKeys : public testing::TestWithParam<TelnetCase> {};

TEST_P(BoardKeys, AreEveryByteButTheByteAfterCr) {
    EXPECT_EQ(keys_in(GetParam().sent, false), GetParam().keys);
}

INSTANTIATE_TEST_SUITE_P(
    Streams, BoardKeys,
    testing::ValuesIn(std::vector<TelnetCase>{
        {"LoneFF", "\xff", "\xff"},
        {"WhatLooksLikeCommands", "\xff\xfb\x01\xff\xf1\xff\xff", "\xff\xfb\x01\xff\xf1\xff\xff"},
        {"CrNulAndCrLfAreOneEnter", "a\r\0b\r\nc\r\xff"s, "a\rb\rc\r\xff"},
    }),
    support::case_name);

// Telnet::Keys::ahead over blocks is key_ahead byte by byte: the commands before the first key.
struct AheadCase {
    const char* name;
    std::string block;
    std::size_t commands;
    bool key;
    bool iac_key;
};

class TelnetAhead : public testing::TestWithParam<AheadCase> {};

TEST_P(TelnetAhead, CountsTheCommandsBeforeTheFirstKey) {
    telnet::Keys keys;
    const std::string& block = GetParam().block;
    const telnet::Keys::Ahead ahead =
        keys.ahead(reinterpret_cast<const unsigned char*>(block.data()), block.size());
    EXPECT_EQ(ahead.commands, GetParam().commands);
    EXPECT_EQ(ahead.key, GetParam().key);
    EXPECT_EQ(ahead.iac_key, GetParam().iac_key);
}

INSTANTIATE_TEST_SUITE_P(
    Blocks, TelnetAhead,
    testing::ValuesIn(std::vector<AheadCase>{
        {"OnlyCommands", "\xff\xf1\xff\xfd\x01", 5, false, false},
        {"CommandsThenKey", "\xff\xf1\xff\xfa\x18\xff\xf0" "ab", 7, true, false},
        {"KeyFirst", "a\xff\xf1", 0, true, false},
        {"IacThenNoCommand", "\xff\xf1\xff" "a", 3, true, true},
        {"OpenSubnegotiation", "\xff\xfa\x18" "abc", 6, false, false},
    }),
    support::case_name);

}  // namespace
