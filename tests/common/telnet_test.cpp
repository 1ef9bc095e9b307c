// SPDX-License-Identifier: MIT
// The telnet reader on its own: the keys a caller's bytes hold among the telnet commands, and the
// line ends as one Enter.

#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/telnet.hpp"

namespace {

using namespace std::string_literals;

// The keys telnet::Keys finds in bytes.
std::string keys_in(std::string_view bytes) {
    telnet::Keys filter;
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
    friend void PrintTo(const TelnetCase& row, std::ostream* out) { *out << row.name; }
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
    [](const testing::TestParamInfo<TelnetCase>& info) { return info.param.name; });

}  // namespace
