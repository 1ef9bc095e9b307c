// SPDX-License-Identifier: MIT
// The shared pieces on a line or a file: CP437 against the system's converter, the output
// stream, control sequences, the settings file's writer, and the console's keys from a pipe.
// (Those that need neither, and the settings file's reader: text_test.cpp, settings_test.cpp.)

#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

#include "common/settings.hpp"
#include "common/output.hpp"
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

TEST(WriteOptions, SevenValuesSingleBlanksNoLineEnd) {
    EXPECT_EQ(SettingsText({1, 1, 0, 1, 0, 1, 3}).view(), "1 1 0 1 0 1 3");
    EXPECT_EQ(SettingsText({5, -1, 0, 0, 0, 1, -32768}).view(), "5 -1 0 0 0 1 -32768");

    support::DoorDirectory folder;
    const int file = ::open(folder.file("VELMORA.INI").c_str(), O_WRONLY | O_CREAT, 0600);
    EXPECT_TRUE(write_options(file, {0, 0, 1, 0, 0, 0, -2}));
    ::close(file);
    EXPECT_EQ(folder.read("VELMORA.INI"), "0 0 1 0 0 0 -2");
}

TEST(WriteOptions, AFailedWriteIsReported) {
    const int full_disk = ::open("/dev/full", O_WRONLY);
    ASSERT_GE(full_disk, 0);
    EXPECT_FALSE(write_options(full_disk, {1, 1, 1, 1, 1, 1, 1}));
    ::close(full_disk);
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
