// SPDX-License-Identifier: MIT
// The door's pieces that read a descriptor or write to the caller's line: the ring window filled
// from a data file and the quote chosen from it, and the colours each character is written in.

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <string_view>
#include <unistd.h>

#include "common/output.hpp"
#include "door/quote.hpp"
#include "door/shift.hpp"
#include "tests/support/attached_line.hpp"
#include "tests/support/door_directory.hpp"

namespace {

using namespace std::string_literals;

// ---------------------------------------------------------------------------------------------
// fill_window, and the quote chosen from the window it fills

// A data file in a fresh folder, open for reading.
class DataFile {
public:
    explicit DataFile(std::string_view contents) {
        directory_.write("VELMORA.0", contents);
        descriptor_ = ::open(directory_.file("VELMORA.0").c_str(), O_RDONLY | O_CLOEXEC);
        EXPECT_GE(descriptor_, 0);
    }
    ~DataFile() {
        if (descriptor_ >= 0) ::close(descriptor_);
    }
    DataFile(const DataFile&) = delete;
    DataFile& operator=(const DataFile&) = delete;
    int descriptor() const { return descriptor_; }

private:
    support::DoorDirectory directory_;
    int descriptor_ = -1;
};

// Bytes without marks or NULs whose neighbours differ, so a shifted window shows.
std::string patterned(std::size_t length) {
    std::string bytes;
    for (std::size_t at = 0; at < length; ++at) bytes += static_cast<char>('0' + at % 75);
    return bytes;
}

constexpr std::size_t window_bytes = 4097;

TEST(FillWindow, IsAViewOfTheRingFromThePosition) {
    const std::string hundred = patterned(100);
    const std::string full = patterned(4096);
    const std::string longer = patterned(5000);
    struct Case {
        const char* label;
        const std::string& file;
        std::int64_t position;
        long first_read;
        std::string expected;  // the window's leading bytes; the rest is zero
    };
    const Case cases[] = {
        // The last 10 bytes, then the whole file from its start, then zeros.
        {"100 bytes at 90", hundred, 90, 10, hundred.substr(90) + hundred},
        {"100 bytes at 0", hundred, 0, 100, hundred + hundred},
        // One read fills the window; its last byte stays zero.
        {"4096 bytes at 0", full, 0, 4096, full},
        {"4096 bytes at 1", full, 1, 4095, full.substr(1) + full.substr(0, 1)},
        {"5000 bytes at 0", longer, 0, 4096, longer.substr(0, 4096)},
        {"5000 bytes at 4000", longer, 4000, 1000, longer.substr(4000) + longer.substr(0, 3096)},
        {"5000 bytes at 904", longer, 904, 4096, longer.substr(904)},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.label);
        const DataFile file(test.file);
        char window[window_bytes] = {};
        EXPECT_EQ(door::fill_window(file.descriptor(), test.position, window), test.first_read);
        const std::string expected = test.expected + std::string(window_bytes - test.expected.size(), '\0');
        EXPECT_EQ(std::string(window, window_bytes), expected);
        EXPECT_EQ(window[window_bytes - 1], '\0');
    }
}

TEST(FillWindow, AFailedFirstReadGivesMinusOne) {
    const support::DoorDirectory directory;
    const int folder = ::open(directory.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    char window[window_bytes] = {};
    EXPECT_EQ(door::fill_window(folder, 0, window), -1);
    EXPECT_EQ(std::string(window, window_bytes), std::string(window_bytes, '\0'));
    ::close(folder);
}

TEST(ChooseFromRing, TakesTheQuoteAfterTheFirstMarkAtOrAfterThePosition) {
    // The ring "lta#alpha#beta#de": the quote after the last mark runs on into "lta".
    const std::string wrapping = "lta#alpha#beta#de";
    // Marks first and last: the ring holds an empty quote between the last mark and the first.
    const std::string marked_ends = "#one#two#";
    const std::string lines = "#first\r\n#second line\r\nand more\r\n";
    const std::string too_far = "#" + std::string(5000, 'x') + "#";
    struct Case {
        const char* label;
        const std::string& file;
        std::int64_t position;
        const char* expected;  // null: no quote in the window
    };
    const Case cases[] = {
        {"inside the wrapped quote", wrapping, 0, "alpha"},
        {"on a mark", wrapping, 3, "alpha"},
        {"on a quote's first byte", wrapping, 4, "beta"},
        {"on the mark after a quote", wrapping, 9, "beta"},
        {"inside a quote", wrapping, 11, "delta"},
        {"on the last mark", wrapping, 14, "delta"},
        {"after the last mark", wrapping, 15, "alpha"},
        {"on the last byte", wrapping, 16, "alpha"},
        {"first byte, a mark", marked_ends, 0, "one"},
        {"on the middle mark", marked_ends, 4, "two"},
        {"inside the last quote", marked_ends, 5, ""},
        {"on the last byte, a mark", marked_ends, 8, ""},
        {"line ends belong to the quote", lines, 0, "first\r\n"},
        {"a quote of two lines", lines, 1, "second line\r\nand more\r\n"},
        {"closing mark outside the window", too_far, 0, nullptr},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.label + ", position "s + std::to_string(test.position));
        const DataFile file(test.file);
        char window[window_bytes] = {};
        ASSERT_GE(door::fill_window(file.descriptor(), test.position, window), 0);
        const char* got = door::take_quote(window);
        if (!test.expected) {
            EXPECT_EQ(got, nullptr);
            continue;
        }
        ASSERT_NE(got, nullptr);
        EXPECT_EQ(std::string(got), test.expected);
    }
}

// ---------------------------------------------------------------------------------------------
// print_shifted

// What one call writes to the caller's line, exactly.
std::string shifted(const char* text, door::ColorScheme scheme) {
    std::FILE* capture = std::tmpfile();
    EXPECT_NE(capture, nullptr);
    if (!capture) return {};
    {
        support::AttachedLine line(::fileno(capture));
        door::print_shifted(text, scheme);
    }

    std::string written;
    char block[512];
    ::lseek(::fileno(capture), 0, SEEK_SET);
    for (ssize_t count; (count = ::read(::fileno(capture), block, sizeof block)) > 0;)
        written.append(block, static_cast<std::size_t>(count));
    std::fclose(capture);
    return written;
}

TEST(PrintShifted, WritesAnSgrBeforeEachVisibleCharacter) {
    const std::string red = "\e[0;31m", magenta = "\e[0;35m", bold = "\e[1m";
    struct Case {
        const char* label;
        const char* text;
        door::ColorScheme scheme;
        std::string expected;  // on the wire, LF already as CR LF
    };
    const Case cases[] = {
        {"empty text", "", 1, ""},
        {"lower case in scheme 1", "aa", 1, "\e[1ma\e[1ma"},
        {"mixed classes in scheme 4", "Hi 5.", 4, magenta + "H" + bold + "i " + magenta + "5" + magenta + "."},
        {"line feed", "a\nb", 1, bold + "a \r\n" + bold + "b"},
        {"CR LF", "a\r\nb", 1, bold + "a  \r\n" + bold + "b"},
        {"tab, vertical tab, form feed", "\t\v\f", 1, "   "},
        {"scheme 0", "Zz", 0, "\e[0;32mZ\e[1mz"},
        {"scheme 2", "aB", 2, "\e[0ma\e[0;1mB"},
        {"digit in scheme 3", "7", 3, "\e[0;1;36m7"},
        {"lower case in scheme 3", "x", 3, "\e[0;36mx"},
        {"punctuation at each range edge", "!/:@[`{~", 1,
         red + "!" + red + "/" + red + ":" + red + "@" + red + "[" + red + "`" + red + "{" + red + "~"},
        {"letters and digits at their edges", "AZaz09", 1,
         red + "A" + red + "Z" + bold + "a" + bold + "z" + red + "0" + red + "9"},
        {"control bytes and DEL", "\x01\x08\x0E\x1B\x1F\x7F", 1, ""},
        // CP437 letters and glyphs as they are, without an SGR: in the colours in force.
        {"high bytes", "a\x80\xC4\xFF" "b", 1, bold + "a\x80\xC4\xFF" + bold + "b"},
        {"high bytes in scheme 3", "\x82X\xE1", 3, "\x82\e[0;1;36mX\xE1"},
        {"escape sequence loses its ESC", "\e[31mX", 4,
         magenta + "[" + magenta + "3" + magenta + "1" + bold + "m" + magenta + "X"},
        {"scheme 5", "abc", 5, ""},
        {"scheme -1", "abc", -1, ""},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.label);
        EXPECT_EQ(shifted(test.text, test.scheme), test.expected);
    }
}

}  // namespace
