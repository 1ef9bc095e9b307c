// The shared pieces: CP437 art, the output stream, control sequences, the settings file, and the
// console's reading of keys and numbers from a pipe.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

#include "common/settings.hpp"
#include "common/cp437.hpp"
#include "common/output.hpp"
#include "common/terminal.hpp"
#include "platform/console.hpp"
#include "text/decimal.hpp"
#include "tests/support/cases.hpp"
#include "tests/support/door_directory.hpp"
#include "tests/support/process.hpp"
#include "tests/support/screen.hpp"

namespace {

using namespace cp437::literals;
using support::PrintTo;

// Points a standard descriptor at a pipe for the length of a test.
class RedirectedDescriptor {
public:
    explicit RedirectedDescriptor(int target) : target_(target), saved_(::dup(target)) {
        EXPECT_EQ(::pipe(ends_), 0);
        ::dup2(target == STDIN_FILENO ? ends_[0] : ends_[1], target);
        ::close(target == STDIN_FILENO ? ends_[0] : ends_[1]);
    }
    ~RedirectedDescriptor() {
        ::dup2(saved_, target_);
        ::close(saved_);
        if (other() >= 0) ::close(other());
    }
    // The far end: where to write standard input, or where to read standard output.
    int& other() { return target_ == STDIN_FILENO ? ends_[1] : ends_[0]; }
    void close_other() {
        ::close(other());
        other() = -1;
    }

private:
    int target_;
    int saved_;
    int ends_[2] = {-1, -1};
};

std::string printed_by(void (*print)()) {
    RedirectedDescriptor out(STDOUT_FILENO);
    output::open_standard_output();
    print();
    output::flush();
    ::dup2(::open("/dev/null", O_WRONLY), STDOUT_FILENO);
    char bytes[256];
    const ssize_t count = ::read(out.other(), bytes, sizeof bytes);
    return std::string(bytes, count > 0 ? static_cast<std::size_t>(count) : 0);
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

TEST(Cp437, ArtBecomesSingleBytesAndKeepsEscapes) {
    constexpr auto art = u8"\e[0;1;30m┌"_cp437 + cp437::repeat<3>(u8"─"_cp437) + u8"┐"_cp437 +
                         cp437::blanks<2>() + u8"█▀▄═"_cp437;
    EXPECT_EQ(art.view(), "\x1b[0;1;30m\xDA\xC4\xC4\xC4\xBF  \xDB\xDF\xDC\xCD");
    static_assert(art.size == 9 + 5 + 2 + 4);
}

TEST(Output, EveryLineFeedLeavesAsCarriageReturnLineFeed) {
    EXPECT_EQ(printed_by([] { output::print("a\nb"); }), "a\r\nb");
    EXPECT_EQ(printed_by([] { output::print({"\n", "x", "\n\n"}); }), "\r\nx\r\n\r\n");
}

TEST(Output, ARegularFileIsBlockBufferedAndGetsCarriageReturnsToo) {
    support::DoorDirectory folder;
    const int saved = ::dup(STDOUT_FILENO);
    const int file = ::open(folder.file("out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(file, STDOUT_FILENO);
    output::open_standard_output();
    output::print("a\nb\n");
    const std::string before_flush = folder.read("out");
    output::flush();
    ::dup2(saved, STDOUT_FILENO);
    ::close(saved);
    ::close(file);
    output::open_standard_output();
    EXPECT_EQ(before_flush, "");
    EXPECT_EQ(folder.read("out"), "a\r\nb\r\n");
}

TEST(Text, DecimalPrintsAsPercentD) {
    const std::pair<long, std::string> cases[] = {
        {0, "0"}, {7, "7"}, {-2, "-2"}, {32767, "32767"}, {-32768, "-32768"},
        {LONG_MIN, std::to_string(LONG_MIN)}};
    for (const auto& [value, text] : cases)
        EXPECT_EQ(std::string_view(text::Decimal(value)), text) << value;
}

TEST(Terminal, OperationsSendTheirControlSequences) {
    EXPECT_EQ(printed_by([] { terminal::goto_xy(8, 12); }), "\x1b[12;8H");
    EXPECT_EQ(printed_by([] { terminal::goto_xy(1, 30); }), "\x1b[30;1H");
    EXPECT_EQ(printed_by([] { terminal::reset_attributes(); }), "\x1b[0m");
    EXPECT_EQ(printed_by([] { terminal::clear_screen(); }), "\x1b[40m\x1b[2J");
    EXPECT_EQ(printed_by([] { terminal::clear_to_eol(); }), "\x1b[K");
}

struct ReadCase {
    const char* name;
    std::string text;
    int converted;
    DisplayOptions options;
};

class ReadOptions : public testing::TestWithParam<ReadCase> {};

TEST_P(ReadOptions, ReadsAsFormattedScanningDoes) {
    support::DoorDirectory folder;
    folder.write("VELMORA.INI", GetParam().text);
    const int file = ::open(folder.file("VELMORA.INI").c_str(), O_RDONLY);
    DisplayOptions options{};
    EXPECT_EQ(read_options(file, options), GetParam().converted);
    ::close(file);
    for (auto field : setting_fields) EXPECT_EQ(options.*field, GetParam().options.*field);
}

INSTANTIATE_TEST_SUITE_P(
    Files, ReadOptions,
    testing::ValuesIn(std::vector<ReadCase>{
        {"WrittenForm", "1 1 0 1 0 1 3", 7, {1, 1, 0, 1, 0, 1, 3}},
        {"OnePerLineWithCarriageReturns", "1\r\n0\r\n1\r\n0\r\n1\r\n0\r\n12\r\n", 7, {1, 0, 1, 0, 1, 0, 12}},
        {"TabsAndRunsOfBlanks", "\t1   2\t\t-1\n\n 0 0 0 -7", 7, {1, 2, -1, 0, 0, 0, -7}},
        {"Empty", "", 0, {}},
        {"OneValue", "1", 1, {1, 0, 0, 0, 0, 0, 0}},
        {"WordStopsTheRead", "1 1 0 1 0 1 word 5", 6, {1, 1, 0, 1, 0, 1, 0}},
        {"SignWithoutDigits", "1 - 2", 1, {1, 0, 0, 0, 0, 0, 0}},
        {"PlusSign", "+5 1", 2, {5, 1, 0, 0, 0, 0, 0}},
        {"CtrlZEndsTheFile", "1 1\x1a 1 1", 2, {1, 1, 0, 0, 0, 0, 0}},
        {"OutOfRangeHeldAtTheEnds", "99999 -99999 32767 -32768", 4, {32767, -32768, 32767, -32768, 0, 0, 0}},
    }),
    support::case_name);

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

// Standard input a pipe: keys and numbers come from the bytes as they arrive.
class PipedConsole : public testing::Test {
protected:
    void type(std::string_view bytes) {
        ASSERT_EQ(::write(input_.other(), bytes.data(), bytes.size()),
                  static_cast<ssize_t>(bytes.size()));
    }
    void TearDown() override {
        input_.close_other();
        while (console::read_key() >= 0) {
        }
    }
    RedirectedDescriptor input_{STDIN_FILENO};
};

TEST_F(PipedConsole, NumberSkipsWhiteSpaceAndLeavesTheNextByte) {
    type("  \n\n 12x-2\n");
    std::int16_t value = 3;
    EXPECT_TRUE(console::read_number(value));
    EXPECT_EQ(value, 12);
    EXPECT_EQ(console::read_key(), 'x');
    EXPECT_TRUE(console::read_number(value));
    EXPECT_EQ(value, -2);
}

TEST_F(PipedConsole, InputThatIsNoNumberKeepsTheValueAndStaysForTheMenu) {
    type("abc");
    std::int16_t value = 3;
    EXPECT_FALSE(console::read_number(value));
    EXPECT_EQ(value, 3);
    EXPECT_EQ(console::read_key(), 'a');
}

TEST_F(PipedConsole, EndOfInputEndsEveryWait) {
    std::int16_t value = 3;
    EXPECT_FALSE(console::key_waiting(0));
    type("k");
    EXPECT_TRUE(console::key_waiting(0));
    EXPECT_EQ(console::read_key(), 'k');
    input_.close_other();
    EXPECT_TRUE(console::key_waiting(5000));
    EXPECT_EQ(console::read_key(), -1);
    EXPECT_FALSE(console::read_number(value));
    EXPECT_EQ(value, 3);
}

TEST_F(PipedConsole, AKeyHandedBackIsWaiting) {
    console::unread_key('q');
    EXPECT_TRUE(console::key_waiting(0));
    EXPECT_EQ(console::read_key(), 'q');
    EXPECT_FALSE(console::key_waiting(0));
}

}  // namespace
