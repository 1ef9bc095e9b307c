// SPDX-License-Identifier: MIT
// The shared pieces on a line or a file: CP437 against the system's converter, the output
// stream, control sequences, and the console's keys from a pipe. (Those that need neither, and
// the settings file: text_test.cpp, settings_test.cpp.)

#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

#include "common/cp437.hpp"
#include "common/output.hpp"
#include "common/row_ends.hpp"
#include "common/terminal.hpp"
#include "platform/console.hpp"
#include "tests/support/attached_line.hpp"
#include "tests/support/cases.hpp"
#include "tests/support/door_directory.hpp"
#include "tests/support/process.hpp"
#include "tests/support/screen.hpp"

namespace {

using support::PrintTo;

// What one print makes of its text on the line.
std::string printed_by(void (*print)()) {
    support::AttachedLine line;
    print();
    return line.written();
}

TEST(Cp437, EveryHighByteShowsTheGlyphTheSystemConverterGives) {
    std::string all_high_bytes;
    for (int byte = 0x80; byte <= 0xFF; ++byte) all_high_bytes += static_cast<char>(byte);
    const support::Result iconv =
        support::run_piped({.program = "/usr/bin/iconv", .arguments = {"-f", "CP437", "-t", "UTF-8"}},
                           all_high_bytes);
    ASSERT_EQ(iconv.finish.exit_code, 0);
    EXPECT_EQ(support::cp437_to_utf8(all_high_bytes), iconv.output);
}

// The text screen's stand-ins: a letter as import's converter transliterates it, whatever the
// system converter makes of it; lines, blocks and the rest as plain ASCII.
TEST(Cp437, EveryHighByteHasTheAsciiStandInOfTheSystemConverter) {
    std::string one_a_line;
    for (int byte = 0x80; byte <= 0xFF; ++byte) one_a_line += std::string(1, char(byte)) + "\n";
    const support::Result iconv = support::run_piped(
        {.program = "/usr/bin/iconv", .arguments = {"-f", "CP437", "-t", "ASCII//TRANSLIT"}},
        one_a_line);
    ASSERT_EQ(iconv.finish.exit_code, 0);
    std::size_t start = 0;
    for (int byte = 0x80; byte <= 0xFF; ++byte) {
        const std::size_t end = iconv.output.find('\n', start);
        ASSERT_NE(end, std::string::npos) << iconv.output;
        std::string converted = iconv.output.substr(start, end - start);
        start = end + 1;
        const std::string_view stand_in = cp437::ascii_stand_in(static_cast<unsigned char>(byte));
        SCOPED_TRACE("byte " + std::to_string(byte) + ", the converter's \"" + converted + "\"");
        ASSERT_FALSE(stand_in.empty());
        for (char ascii : stand_in) EXPECT_TRUE(ascii >= 0x20 && ascii < 0x7F);
        // Where the converter knows none it writes '?'; ½ and ¼ lose its blank after them.
        while (converted.size() > 1 && converted.back() == ' ') converted.pop_back();
        if (converted != "?") {
            EXPECT_EQ(stand_in, converted);
        }
    }
    // The lines of the boxes, which the converter leaves out, drawn with - | and +.
    for (const char* art : {"═", "║", "╔", "╬", "╝"}) {
        const std::string bytes = support::iconv(art, "UTF-8", "CP437").output;
        ASSERT_EQ(bytes.size(), 1u) << art;
        const std::string_view stand_in = cp437::ascii_stand_in(static_cast<unsigned char>(bytes[0]));
        EXPECT_TRUE(stand_in == "-" || stand_in == "|" || stand_in == "+") << art;
    }
}

// Where an 80-column terminal wraps, as the row ends that a wider one gets show it.
TEST(RowEnds, GoWhereAGlyphWouldPassColumn80) {
    struct Case {
        const char* what;
        std::string bytes;
        std::string expected;  // "|" where a row end goes
    };
    const std::string full(80, '-');
    const Case cases[] = {
        {"a full row, then a glyph", full + "x", full + "|x"},
        {"a full row ended by a line feed", full + "\nx", full + "\nx"},
        {"a row of 79", std::string(79, '-') + "x", std::string(79, '-') + "x"},
        {"column 80 filled from the row above", "ab\n\x1b[A\x1b[79C x", "ab\n\x1b[A\x1b[79C |x"},
        {"a colour after the full row", full + "\x1b[0;1;30mx", full + "\x1b[0;1;30m|x"},
        {"a placed cursor", "\x1b[5;78Habcd", "\x1b[5;78Habc|d"},
        {"a carriage return", full + "\rx", full + "\rx"},
        {"a backspace from the edge", full + "\bxyz", full + "\bxy|z"},
        {"a move right stops at the edge", std::string(75, '-') + "\x1b[10Cxy",
         std::string(75, '-') + "\x1b[10Cx|y"},
        {"a move left", full + "\x1b[44Dx", full + "\x1b[44Dx"},
        {"a tab stops at the edge", std::string(78, '-') + "\txy", std::string(78, '-') + "\tx|y"},
        {"two rows through the wrap", full + full + "x", full + "|" + full + "|x"},
        {"glyphs from 0x80 up", std::string(80, '\xC4') + "\xDA", std::string(80, '\xC4') + "|\xDA"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        row_ends::Columns columns(80);
        std::string marked;
        for (char byte : test.bytes) {
            if (columns.row_end_before(static_cast<unsigned char>(byte))) marked += '|';
            marked += byte;
        }
        EXPECT_EQ(marked, test.expected);
    }
}

TEST(Output, EveryLineFeedLeavesAsCarriageReturnLineFeed) {
    EXPECT_EQ(printed_by([] { output::print("a\nb"); }), "a\r\nb");
    EXPECT_EQ(printed_by([] { output::print({"\n", "x", "\n\n"}); }), "\r\nx\r\n\r\n");
}

TEST(Output, ARegularFileIsBlockBufferedAndGetsCarriageReturnsToo) {
    support::DoorDirectory folder;
    const int file = ::open(folder.file("out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::string before_flush;
    {
        support::AttachedLine line(file);
        output::print("a\nb\n");
        before_flush = folder.read("out");
    }
    // Attaching another line flushes what the file's was holding.
    EXPECT_EQ(before_flush, "");
    EXPECT_EQ(folder.read("out"), "a\r\nb\r\n");
    ::close(file);
}

TEST(Output, AnotherLineTakesTheBytesFromTheAttachOn) {
    support::AttachedLine first;
    output::print("one\n");
    std::string second_saw;
    {
        support::AttachedLine second;
        output::print("two");
        second_saw = second.written();
    }
    EXPECT_EQ(second_saw, "two");
    EXPECT_EQ(first.written(), "one\r\n");
}

TEST(Terminal, OperationsSendTheirControlSequences) {
    EXPECT_EQ(printed_by([] { terminal::goto_xy(8, 12); }), "\x1b[12;8H");
    EXPECT_EQ(printed_by([] { terminal::goto_xy(1, 30); }), "\x1b[30;1H");
    EXPECT_EQ(printed_by([] { terminal::reset_attributes(); }), "\x1b[0m");
    EXPECT_EQ(printed_by([] { terminal::clear_screen(); }), "\x1b[40m\x1b[2J");
    EXPECT_EQ(printed_by([] { terminal::clear_to_eol(); }), "\x1b[K");
}

// Keys from a pipe: they come as the bytes arrive.
class PipedConsole : public testing::Test {
protected:
    support::AttachedLine line_;
};

TEST_F(PipedConsole, EndOfInputEndsEveryWait) {
    EXPECT_FALSE(console::key_waiting(0));
    line_.type("k");
    EXPECT_TRUE(console::key_waiting(0));
    EXPECT_EQ(console::read_key(), 'k');
    line_.end_keys();
    EXPECT_TRUE(console::key_waiting(5000));
    EXPECT_EQ(console::read_key(), -1);
}

TEST_F(PipedConsole, AKeyHandedBackIsWaiting) {
    console::unread_key('q');
    EXPECT_TRUE(console::key_waiting(0));
    EXPECT_EQ(console::read_key(), 'q');
    EXPECT_FALSE(console::key_waiting(0));
}

TEST_F(PipedConsole, KeysHeldForOneLineAreNotTheNextLines) {
    console::unread_key('q');
    {
        support::AttachedLine other;
        EXPECT_FALSE(console::key_waiting(0));
        other.type("z");
        EXPECT_EQ(console::read_key(), 'z');
    }
}

}  // namespace
