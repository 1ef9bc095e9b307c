// SPDX-License-Identifier: MIT
// The door with --utf8, for a caller whose terminal speaks UTF-8: the same run without the option,
// under the same frozen clock, converted by the system's iconv, must be what it sends, byte for
// byte; and a terminal shows both streams alike, cell for cell.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/bytes.hpp"
#include "tests/support/cases.hpp"
#include "tests/support/door_directory.hpp"
#include "tests/support/door_launch.hpp"
#include "tests/support/process.hpp"
#include "tests/support/screen.hpp"

namespace {

using support::DoorDirectory;
using support::PrintTo;

// Every byte from 0x80 up, 32 to a line; the line ends must stay CR LF.
std::string high_bytes_text() {
    std::string text = "\n";
    for (int byte = 0x80; byte <= 0xFF; ++byte) {
        text += static_cast<char>(byte);
        if (byte % 32 == 31) text += '\n';
    }
    return text;
}

struct Utf8Case {
    std::string label;
    std::string ini;   // fancy pause_after time_date clear_before pause_before color_shift count
    std::string quote; // every position of VELMORA.0 gives it
    std::string caller_line;
};

std::string door_output(const DoorDirectory& directory, std::vector<std::string> arguments) {
    const support::Result result =
        support::run_frozen_door(directory.path(), "2026-12-22 13:30:00", std::move(arguments));
    EXPECT_EQ(result.finish.exit_code, 0);
    EXPECT_EQ(result.finish.signal, 0);
    return result.output;
}

class DoorUtf8 : public ::testing::TestWithParam<Utf8Case> {
protected:
    void SetUp() override {
        const Utf8Case& row = GetParam();
        directory_.write("VELMORA.INI", row.ini);
        directory_.write("VELMORA.0", "#" + row.quote + "#" + row.quote);
        directory_.write("CALLER.TXT", "1\n" + row.caller_line + "\n");
        cp437_ = door_output(directory_, {"CALLER.TXT"});
        utf8_ = door_output(directory_, {"--utf8", "CALLER.TXT"});
        ASSERT_NE(cp437_.find("quote for this logon"), std::string::npos) << cp437_;
        // The quote's own high bytes must be in the stream the comparison starts from.
        for (unsigned char byte : row.quote) {
            if (byte < 0x80) continue;
            ASSERT_NE(cp437_.find(static_cast<char>(byte)), std::string::npos);
        }
    }

    DoorDirectory directory_;
    std::string cp437_, utf8_;
};

TEST_P(DoorUtf8, SendsWhatIconvMakesOfTheCp437Output) {
    const support::Result converted = support::iconv(cp437_, "CP437", "UTF-8");
    ASSERT_EQ(converted.finish.exit_code, 0);
    EXPECT_TRUE(support::same_bytes(converted.output, utf8_, support::Charset::utf8));
}

TEST_P(DoorUtf8, ShowsTheSameGlyphsInTheSameCells) {
    support::Screen from_cp437, from_utf8;
    from_cp437.feed(cp437_);
    from_utf8.feed_utf8(utf8_);
    EXPECT_EQ(from_utf8.differences(from_cp437), "") << from_utf8.dump();
}

INSTANTIATE_TEST_SUITE_P(
    Displays, DoorUtf8,
    ::testing::ValuesIn(std::vector<Utf8Case>{
        {"PlainWithTimePanelAndPrompt", "0 1 1 1 0 0 1", "A\n", "bob"},
        {"FancyWithTimePanelAndBothPauses", "1 1 1 0 1 0 1", "A\n", "bob"},
        {"PlainHighBytes", "0 0 1 0 0 0 1", high_bytes_text(), "j\x8E" "RG \x99ST"},
        {"FancyHighBytes", "1 0 1 0 0 0 1", high_bytes_text(), "\x80" "\xA5\xFF"},
        {"FancyShifted", "1 0 1 0 0 1 1", "Mixed Case\n", "\x80" "\xA5\xFF"},
        // Colour shifting sends the quote's high bytes as they are, between its SGRs.
        {"PlainShiftedHighBytes", "0 0 1 0 0 1 1", high_bytes_text(), "bob"},
        {"FancyShiftedHighBytes", "1 0 1 0 0 1 1", "Caf\x82 \x81" "ber Stra\xE1" "e \xC4\xCD\n",
         "j\x8E" "RG"},
    }),
    support::case_name);

}  // namespace
