// SPDX-License-Identifier: MIT
// The built door end to end: a temporary door directory, a frozen clock, standard input a pipe,
// and the exact bytes it sends. Expected bytes are spelled out here from the layouts; the door's
// own art is never used for them.

#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <ostream>
#include <string>
#include <unistd.h>
#include <vector>

#include "tests/support/bytes.hpp"
#include "tests/support/cases.hpp"
#include "tests/support/door_directory.hpp"
#include "tests/support/door_launch.hpp"
#include "tests/support/process.hpp"

namespace {

using support::DoorDirectory;
using support::PrintTo;

// ---------------------------------------------------------------------------------------------
// Expected bytes

// Every LF leaves the door as CR LF.
std::string wire(std::string_view text) {
    std::string bytes;
    for (char byte : text) {
        if (byte == '\n') bytes += '\r';
        bytes += byte;
    }
    return bytes;
}

// Art written with its box glyphs, turned into their single CP437 bytes; the rest is ASCII.
std::string art(std::u8string_view text) {
    static constexpr struct {
        char32_t glyph;
        char byte;
    } glyphs[] = {
        {U'─', '\xC4'}, {U'│', '\xB3'}, {U'┌', '\xDA'}, {U'┐', '\xBF'},
        {U'└', '\xC0'}, {U'┘', '\xD9'}, {U'├', '\xC3'}, {U'┬', '\xC2'},
        {U'┤', '\xB4'}, {U'┴', '\xC1'}, {U'═', '\xCD'},
    };
    std::string bytes;
    for (std::size_t at = 0; at < text.size();) {
        const unsigned char lead = static_cast<unsigned char>(text[at]);
        if (lead < 0x80) {
            bytes += static_cast<char>(lead);
            ++at;
            continue;
        }
        // Every glyph used here is a three-byte sequence.
        const char32_t glyph = (char32_t{lead} & 0x0F) << 12 |
                               (char32_t{static_cast<unsigned char>(text[at + 1])} & 0x3F) << 6 |
                               (char32_t{static_cast<unsigned char>(text[at + 2])} & 0x3F);
        at += 3;
        bool found = false;
        for (const auto& entry : glyphs)
            if (entry.glyph == glyph) bytes += entry.byte, found = true;
        if (!found) throw std::logic_error("no CP437 byte for a glyph in the expected art");
    }
    return bytes;
}

std::string times(int count, std::string_view piece) {
    std::string run;
    for (int copy = 0; copy < count; ++copy) run += piece;
    return run;
}

const std::string H = "\xC4";    // ─
const std::string HH = "\xCD";   // ═
std::string blanks(int count) { return std::string(static_cast<std::size_t>(count), ' '); }

// CUP, row first on the wire.
std::string at(int column, int row) {
    return "\e[" + std::to_string(row) + ";" + std::to_string(column) + "H";
}

std::string banner(int index) {
    switch (index) {
    case 0:
        return "\e[0;1m" + times(80, H) + "\e[44m " + "Velmo" + "\e[36m" + "r" + "\e[37m" + "a" +
               " \e[31mv\e[0;31;44m4\e[1m.\e[0;31;44m0" + blanks(52) + "\e[36mby \e[1;34m" + "T" +
               "\e[36m" + "arvik" + blanks(5) + "\e[40m\n" +
               "\e[A\e[79C\e[44m \e[37;40m" + times(80, H) + "\e[0m\n";
    case 1:
        return "\e[0;35m" + times(80, HH) + "\e[41m \e[1;33m" + "Velmo" + "\e[0;34;41m" + "r" +
               "\e[1;33m" + "a" + " \e[32mv\e[0;32;41m4\e[1m.\e[0;32;41m0" + blanks(52) +
               "\e[1;36mby \e[34m" + "T" + "\e[0;36;41m" + "arvik" + blanks(5) + "\e[40m\n" +
               "\e[A\e[79C\e[41m \e[35;40m" + times(80, HH) + "\e[0m\n";
    case 2:
        return art(u8"\e[2C\e[0;1;34m┌─┐\e[5C\e[31m") + times(47, H) +
               art(u8"\e[37m─\e[31m───\e[37m─\e[31m─\e[37m───┐\n") +
               art(u8" \e[34m┌┘┌┘  \e[46m   \e[0;34;46m") + "Velmo" + "\e[1;33m" + "r" +
               "\e[0;34;46m" + "a" + " \e[1mv\e[0;34;46m4\e[1m.\e[0;34;46m0" + blanks(22) +
               "\e[1;37mby \e[32m" + "T" + "\e[37m" + "arvik" + blanks(5) +
               art(u8"   \e[2C\e[40m───┤\n") +
               art(u8" \e[34m└─┴─┘  \e[31m") + times(47, H) +
               art(u8"\e[37m─\e[31m─\e[37m─\e[31m───\e[37m─────┘\e[0m\n");
    case 3:
        return art(u8"\e[0;34m┌┐└┘┌┐└┘┌┐└┘┌┐└┘  \e[36m") + "zem" +
               art(u8"\e[1m94  \e[37m┌┐└ ┘┐┌└└┐┌┘\n") +
               art(u8"\e[0;34m┘└┐┌┘└┐ ┌┘└┐┌┘└┐ \e[32m") + "Velmo" + "\e[1m" + "r" + "\e[0;32m" +
               "a" + art(u8"  \e[1;37m┐┌└┘┌┐└┘┌└┐┘\n") +
               art(u8"\e[0;34m─┘└─┘└─┘└─┘└─┘└─┘└  \e[35mver\e[1m4 \e[37m┘└┘┌┘┐┌ ┘┌┐└\e[0m\n");
    default:  // 4 and 5 show the same banner
        return art(u8"\e[0;1;30m┌") + times(8, art(u8"\e[33m─\e[30m─")) +
               art(u8"\e[33m┐ \e[37m") + "Velmo" + "\e[34m" + "r" + "\e[37m" + "a" +
               art(u8" \e[34mv\e[37m4\e[34m.\e[37m0 \e[33m┌") + times(45, HH) +
               art(u8"\e[30m─┐└─") + times(7, art(u8"\e[33m─\e[30m─")) +
               art(u8"\e[33m─\e[30m┘  \e[36m") + "T" + "\e[0;36m" + "arvik" + blanks(5) +
               art(u8" \e[1;30m└") + times(46, HH) + art(u8"┘\e[0m\n");
    }
}

// The frozen clock's texts for a second on 22 December 2026.
struct ClockTexts {
    std::string time, date;
};
ClockTexts clock_texts(std::time_t second) {
    std::tm local{};
    ::gmtime_r(&second, &local);
    char time[16], date[16];
    std::strftime(time, sizeof time, "%H:%M:%S", &local);
    std::strftime(date, sizeof date, "%m/%d/%y", &local);
    return {time, date};
}

const std::string key_prompt =
    "\n" + blanks(41) + "\e[11D" + "\e[0;1;30m[ \e[0;35mh\e[1mi\e[37mt a key \e[30m]\e[13D" +
    blanks(2) + std::string(21, '\b') + blanks(11) + "\e[44D" + "\e[K" + "\e[0m";

// The settings, in file order.
struct Settings {
    int fancy = 0, pause_after = 0, time_date = 0, clear_before = 0, pause_before = 0,
        color_shift = 0, file_count = 1;
    std::string ini() const {
        std::string text;
        for (int value : {fancy, pause_after, time_date, clear_before, pause_before, color_shift,
                          file_count})
            text += (text.empty() ? "" : " ") + std::to_string(value);
        return text;
    }
};

// The caller as the display names them.
struct Caller {
    std::string name;
    bool odd_hour;
};

// Everything the plain display sends, from the start-up line feed on; the quote as it goes out.
std::string plain_output(const Settings& setup, int banner_index, const Caller& caller,
                         const std::string& quote_bytes, std::time_t second) {
    std::string bytes = "\n";
    if (setup.clear_before) bytes += "\e[40m\e[2J\e[H";
    bytes += banner(banner_index);
    bytes += (caller.odd_hour ? "\n\e[33m" : "\n\e[0;36m") + caller.name +
             "'s quote for this logon is, \n";
    bytes += quote_bytes;
    if (setup.time_date) {
        const ClockTexts texts = clock_texts(second);
        bytes += art(u8"\n\e[0;31m┌─\e[1;32mtime\e[0;31m──\e[1;34m") + texts.time +
                 art(u8"\e[0;31m─┐\n") + art(u8"└─\e[1;32mdate\e[0;31m──\e[1;34m") + texts.date +
                 art(u8"\e[0;31m─┘\e[0m\n");
    }
    if (setup.pause_after) bytes += key_prompt;
    return wire(bytes + "\e[0m");
}

// Everything the fancy display sends, for a quote with `lines` line feeds.
std::string fancy_output(const Settings& setup, int lines, const Caller& caller,
                         const std::string& quote_bytes, std::time_t second) {
    const int n = lines;
    std::string bytes = "\n";
    if (setup.pause_before) {
        // "Velmora" in scheme 3, the prompt in scheme 4 (Scroll Lock off away from a console).
        bytes += "\e[0;1;36mV\e[0;36me\e[0;36ml\e[0;36mm\e[0;36mo\e[0;36mr\e[0;36ma";
        bytes += "   \e[0;35mP\e[1mr\e[1me\e[1ms\e[1ms \e[0;35m[\e[1ma\e[1mn\e[1my \e[1mk\e[1me"
                 "\e[1my\e[0;35m] \e[1mt\e[1mo \e[1mc\e[1mo\e[1mn\e[1mt\e[1mi\e[1mn\e[1mu"
                 "\e[1me\e[0;35m.";
        bytes += "\e[0m";
    }
    bytes += "\e[40m\e[2J";
    bytes += at(1, 1) + art(u8"\e[0;1;30m┌") + times(78, H) + art(u8"┐");
    bytes += at(1, 2) + art(u8"\e[0;1;30m│  \e[0;36m") + "Velmo" + "\e[1;34m" + "r" + "\e[0;36m" +
             "a" + " \e[32mv\e[1;33m4\e[0;32m.\e[1;33m0\e[49C\e[0;36mby     \e[1m" + "T" +
             "\e[0;36m" + "arvik" + art(u8"  \e[1;30m│└") + times(78, H) + art(u8"┘\e[0m");
    bytes += at(1, 3);
    bytes += at(1, n + 4) + art(u8"\e[0;1;30m┌") + times(78, H) + art(u8"┐│\e[78C│└") +
             times(78, H) + art(u8"┘\e[0m");
    bytes += at(3, n + 5) + (caller.odd_hour ? "\e[33m" : "\e[0;36m") +
             "Your quote for this logon, " + caller.name + ".";
    if (setup.time_date) {
        const ClockTexts texts = clock_texts(second);
        bytes += at(1, n + 6) + art(u8"\e[0;1;30m├") + times(30, H) + art(u8"┬");
        bytes += at(1, n + 7) + art(u8"│ \e[0;32mTime\e[11CDate\e[10C\e[1;30m│\n");
        bytes += art(u8"└") + times(30, H) + art(u8"┘\n");
        bytes += at(8, n + 7) + "\e[0;1;34m" + texts.time;
        bytes += at(23, n + 7) + "\e[0;1;34m" + texts.date;
    }
    bytes += at(1, 4) + quote_bytes;
    bytes += at(1, n + 8) + "\e[0m" + at(1, n + 11);
    if (setup.pause_after) bytes += key_prompt;
    return wire(bytes + "\e[0m\n");
}

// ---------------------------------------------------------------------------------------------
// The clock and the draws

// The door's generator: seeded with the low 16 bits of the second, 15-bit draws.
class Draws {
public:
    explicit Draws(std::time_t second) : state_(static_cast<std::uint32_t>(second & 0xFFFF)) {}
    int next() {
        state_ = state_ * 22695477u + 1u;
        return static_cast<int>((state_ >> 16) & 0x7FFF);
    }

private:
    std::uint32_t state_;
};

// The start of an hour on 22 December 2026, UTC (the door runs with TZ=UTC).
std::time_t hour_start(int hour) {
    std::tm local{};
    local.tm_year = 2026 - 1900;
    local.tm_mon = 11;
    local.tm_mday = 22;
    local.tm_hour = hour;
    return ::timegm(&local);
}

int first_draw(std::time_t second) { return Draws(second).next(); }

// The byte offset the door picks in a data file of that length. Both seedings fall into the same
// second, so the first of the two draws repeats the file number's draw.
long position_in(std::time_t second, long length) {
    Draws draws(second);
    const long q1 = draws.next() * 32767L / 32768;
    const long q2 = draws.next() * 32767L / 32768;
    return (q1 * 32767 + q2) % length;
}

// The first second of the hour that satisfies wanted.
std::time_t second_where(int hour, const std::function<bool(std::time_t)>& wanted) {
    const std::time_t from = hour_start(hour);
    for (std::time_t second = from; second < from + 3600; ++second)
        if (wanted(second)) return second;
    throw std::logic_error("no second of the hour gives the wanted draws");
}

// The second whose first draw picks that banner.
std::time_t banner_second(int index, int hour = 13) {
    return second_where(hour,
                        [index](std::time_t second) { return first_draw(second) % 6 == index; });
}

std::string frozen(std::time_t second) {
    std::tm local{};
    ::gmtime_r(&second, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

// ---------------------------------------------------------------------------------------------
// Running the door

struct DoorRun {
    std::vector<std::string> arguments{"CALLER.TXT"};
    std::string input{};
    std::function<void()> in_child{};
};

support::Result run_door(const DoorDirectory& directory, std::time_t second,
                         const DoorRun& run = {}) {
    return support::run_frozen_door(directory.path(), frozen(second), run.arguments, run.input,
                                    run.in_child);
}

// A door directory with settings, one data file and a caller file.
void set_up(const DoorDirectory& directory, const std::string& ini, const std::string& quotes,
            const std::string& caller_file = "1\nbob\n") {
    directory.write("VELMORA.INI", ini);
    directory.write("VELMORA.0", quotes);
    directory.write("CALLER.TXT", caller_file);
}

// Every position of this file selects the quote "A\n".
const std::string one_quote = "#A\n#A\n";
const Caller bob_odd{"Bob", true};

void expect_success(const support::Result& result, const std::string& expected) {
    EXPECT_EQ(result.finish.exit_code, 0);
    EXPECT_EQ(result.finish.signal, 0);
    EXPECT_TRUE(support::same_bytes(expected, result.output));
}

// ---------------------------------------------------------------------------------------------
// Plain display: every banner

struct BannerCase {
    std::string label;
    int index;
    int hour;
    bool clear_before;
};

class PlainBanner : public ::testing::TestWithParam<BannerCase> {};

TEST_P(PlainBanner, SendsBannerHeadingAndQuote) {
    const BannerCase& row = GetParam();
    const std::time_t second = banner_second(row.index, row.hour);
    Settings setup;
    setup.clear_before = row.clear_before;
    DoorDirectory directory;
    set_up(directory, setup.ini(), one_quote);
    expect_success(run_door(directory, second),
                   plain_output(setup, row.index, {"Bob", row.hour % 2 != 0}, "\e[0;36mA\n",
                                second));
}

INSTANTIATE_TEST_SUITE_P(
    EveryIndex, PlainBanner,
    ::testing::ValuesIn(std::vector<BannerCase>{
        {"Index0", 0, 13, false},
        {"Index1", 1, 13, false},
        {"Index2", 2, 13, false},
        {"Index3", 3, 13, false},
        {"Index4", 4, 13, false},
        {"Index5SameAs4", 5, 13, false},
        {"EvenHourCyanHeading", 1, 14, false},
        {"ClearedBeforeBanner", 2, 13, true},
        {"ClearedEvenHour", 5, 22, true},
    }),
    support::case_name);

// ---------------------------------------------------------------------------------------------
// Plain display: colour shifting, time and date, key prompt

struct PlainCase {
    std::string label;
    Settings setup;
    std::string caller_file;
    std::string name;  // at an odd hour
    std::string input;
    std::string quote_bytes;  // the quote "Hi 5.\n" as it goes out
};

class PlainExtras : public ::testing::TestWithParam<PlainCase> {};

TEST_P(PlainExtras, SendsExactBytes) {
    const PlainCase& row = GetParam();
    const std::time_t second = banner_second(3);
    DoorDirectory directory;
    set_up(directory, row.setup.ini(), "#Hi 5.\n#Hi 5.\n", row.caller_file);
    DoorRun run;
    run.input = row.input;
    expect_success(run_door(directory, second, run),
                   plain_output(row.setup, 3, {row.name, true}, row.quote_bytes, second));
}

const std::string scheme1_quote = "\e[0;31mH\e[1mi \e[0;31m5\e[0;31m. \n";
const std::string scheme4_quote = "\e[0;35mH\e[1mi \e[0;35m5\e[0;35m. \n";
const std::string cyan_quote = "\e[0;36mHi 5.\n";

INSTANTIATE_TEST_SUITE_P(
    Options, PlainExtras,
    ::testing::ValuesIn(std::vector<PlainCase>{
        {"ColorShiftShortName", {.color_shift = 1}, "1\nbob\n", "Bob", "", scheme1_quote},
        {"ColorShiftFiveLetters", {.color_shift = 1}, "1\nBOBBY\n", "Bobby", "",
         scheme1_quote},
        {"ColorShiftLongName", {.color_shift = 1}, "1\nALEXANDER\n", "Alexander", "",
         scheme4_quote},
        {"ColorShiftSixWithBlank", {.color_shift = 1}, "1\nBOB JO\n", "Bob Jo", "",
         scheme4_quote},
        {"TimeDate", {.time_date = 1}, "1\nbob\n", "Bob", "", cyan_quote},
        {"PauseAfterKeyWaiting", {.pause_after = 1}, "1\nbob\n", "Bob", "k", cyan_quote},
        {"PauseAfterInputEnded", {.pause_after = 1}, "1\nbob\n", "Bob", "", cyan_quote},
        {"TimeDateThenPause", {.pause_after = 1, .time_date = 1}, "1\nbob\n", "Bob", "k",
         cyan_quote},
        {"EverythingOn",
         {.pause_after = 1, .time_date = 1, .clear_before = 1, .pause_before = 1, .color_shift = 1},
         "1\nALEXANDER\n", "Alexander", "k", scheme4_quote},
    }),
    support::case_name);

// ---------------------------------------------------------------------------------------------
// Fancy display

struct FancyCase {
    std::string label;
    Settings setup;
    std::string quotes;
    int lines;
    int hour;
    std::string input;
    std::string quote_bytes;
};

class FancyDisplay : public ::testing::TestWithParam<FancyCase> {};

TEST_P(FancyDisplay, SendsExactBytes) {
    const FancyCase& row = GetParam();
    const std::time_t second = hour_start(row.hour) + 7 * 60 + 42;
    DoorDirectory directory;
    set_up(directory, row.setup.ini(), row.quotes);
    DoorRun run;
    run.input = row.input;
    expect_success(run_door(directory, second, run),
                   fancy_output(row.setup, row.lines, {"Bob", row.hour % 2 != 0}, row.quote_bytes,
                                second));
}

const std::string flat_quotes = "#Hi#Hi";
const std::string three_line_quotes = "#\nFirst\nSecond\n#\nFirst\nSecond\n";
const std::string three_line_bold = "\e[0;1m\nFirst\nSecond\n";

INSTANTIATE_TEST_SUITE_P(
    Options, FancyDisplay,
    ::testing::ValuesIn(std::vector<FancyCase>{
        {"NoLineFeeds", {.fancy = 1}, flat_quotes, 0, 13, "", "\e[0;1mHi"},
        {"ThreeLineFeeds", {.fancy = 1}, three_line_quotes, 3, 13, "", three_line_bold},
        {"EvenHourCyanHeading", {.fancy = 1}, flat_quotes, 0, 0, "", "\e[0;1mHi"},
        {"TimeDateNoLineFeeds", {.fancy = 1, .time_date = 1}, flat_quotes, 0, 13, "",
         "\e[0;1mHi"},
        {"TimeDateThreeLineFeeds", {.fancy = 1, .time_date = 1}, three_line_quotes, 3, 9, "",
         three_line_bold},
        {"PauseBefore", {.fancy = 1, .pause_before = 1}, flat_quotes, 0, 13, "k", "\e[0;1mHi"},
        {"PauseBeforeInputEnded", {.fancy = 1, .pause_before = 1}, flat_quotes, 0, 13, "",
         "\e[0;1mHi"},
        {"PauseAfter", {.fancy = 1, .pause_after = 1}, three_line_quotes, 3, 13, "k",
         three_line_bold},
        {"ColorShiftShortName", {.fancy = 1, .color_shift = 1}, flat_quotes, 0, 13, "",
         "\e[0;31mH\e[1mi"},
        {"ClearBeforeChangesNothing", {.fancy = 1, .clear_before = 1}, flat_quotes, 0, 13, "",
         "\e[0;1mHi"},
        {"EverythingOn",
         {.fancy = 1, .pause_after = 1, .time_date = 1, .clear_before = 1, .pause_before = 1,
          .color_shift = 1},
         three_line_quotes, 3, 23, "kk", " \n\e[0;31mF\e[1mi\e[1mr\e[1ms\e[1mt \n"
                                         "\e[0;31mS\e[1me\e[1mc\e[1mo\e[1mn\e[1md \n"},
    }),
    support::case_name);

// ---------------------------------------------------------------------------------------------
// Colour shifting keeps every letter

// CP437 letters and a box glyph in a shifted quote: each goes out as itself, without an SGR of
// its own, in the colours in force; the same bytes as UTF-8 with --utf8.
const std::string letters_quote = "Caf\x82 \x81" "ber Stra\xE1" "e \xC4\n";
const std::string letters_scheme1 =
    "\e[0;31mC\e[1ma\e[1mf\x82 \x81\e[1mb\e[1me\e[1mr \e[0;31mS\e[1mt\e[1mr\e[1ma\xE1\e[1me "
    "\xC4 \n";
const std::string letters_scheme4 =
    "\e[0;35mC\e[1ma\e[1mf\x82 \x81\e[1mb\e[1me\e[1mr \e[0;35mS\e[1mt\e[1mr\e[1ma\xE1\e[1me "
    "\xC4 \n";

struct LettersCase {
    std::string label;
    Settings setup;
    std::string caller_file;
    std::string name;
    std::string quote_bytes;
};

class ShiftedLetters : public ::testing::TestWithParam<LettersCase> {};

TEST_P(ShiftedLetters, ArriveInTheColoursInForce) {
    const LettersCase& row = GetParam();
    const std::time_t second = banner_second(3);
    DoorDirectory directory;
    set_up(directory, row.setup.ini(), "#" + letters_quote + "#" + letters_quote,
           row.caller_file);
    const std::string expected =
        row.setup.fancy ? fancy_output(row.setup, 1, {row.name, true}, row.quote_bytes, second)
                        : plain_output(row.setup, 3, {row.name, true}, row.quote_bytes, second);
    expect_success(run_door(directory, second), expected);

    const support::Result utf8 = support::iconv(expected, "CP437", "UTF-8");
    ASSERT_EQ(utf8.finish.exit_code, 0);
    DoorRun with_utf8;
    with_utf8.arguments = {"--utf8", "CALLER.TXT"};
    expect_success(run_door(directory, second, with_utf8), utf8.output);
}

INSTANTIATE_TEST_SUITE_P(
    Schemes, ShiftedLetters,
    ::testing::ValuesIn(std::vector<LettersCase>{
        {"PlainShortName", {.color_shift = 1}, "1\nbob\n", "Bob", letters_scheme1},
        {"PlainLongName", {.color_shift = 1}, "1\nALEXANDER\n", "Alexander", letters_scheme4},
        {"FancyShortName", {.fancy = 1, .color_shift = 1}, "1\nbob\n", "Bob", letters_scheme1},
        {"FancyLongName", {.fancy = 1, .color_shift = 1}, "1\nALEXANDER\n", "Alexander",
         letters_scheme4},
    }),
    support::case_name);

// The pause before the quote takes exactly one key; the prompt after it only looks. Standard
// input is a file here, so its offset tells how much the door read.
TEST(DoorKeys, PauseBeforeReadsOneKeyAndPromptAfterReadsNone) {
    struct {
        const char* label;
        Settings setup;
        off_t keys_read;
    } const rows[] = {
        {"pause before", {.fancy = 1, .pause_before = 1}, 1},
        {"pause after", {.fancy = 1, .pause_after = 1}, 0},
        {"both", {.fancy = 1, .pause_after = 1, .pause_before = 1}, 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        DoorDirectory directory;
        set_up(directory, row.setup.ini(), flat_quotes);
        directory.write("KEYS", "xyz");
        const int keys = ::open(directory.file("KEYS").c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(keys, 0);
        DoorRun run;
        run.in_child = [keys] { ::dup2(keys, STDIN_FILENO); };
        const std::time_t second = hour_start(13);
        expect_success(run_door(directory, second, run),
                       fancy_output(row.setup, 0, bob_odd, "\e[0;1mHi", second));
        EXPECT_EQ(::lseek(keys, 0, SEEK_CUR), row.keys_read);
        ::close(keys);
    }
}

// ---------------------------------------------------------------------------------------------
// Failures: one message, exit code 1, never a crash

struct FailureCase {
    std::string label;
    std::function<void(const DoorDirectory&)> prepare;
    std::vector<std::string> arguments;
    std::string message;  // after the line feed, if any, that came first
};

class DoorFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(DoorFailure, PrintsOneLineAndExitsWithOne) {
    const FailureCase& row = GetParam();
    DoorDirectory directory;
    row.prepare(directory);
    // With three data files the door picks VELMORA.2; in the 15-byte file with its one mark at
    // the start it picks a position past that mark.
    const std::time_t second = second_where(13, [](std::time_t second) {
        return first_draw(second) % 3 == 2 && position_in(second, 15) != 0;
    });
    DoorRun run;
    run.arguments = row.arguments;
    const support::Result result = run_door(directory, second, run);
    EXPECT_EQ(result.finish.signal, 0);
    EXPECT_EQ(result.finish.exit_code, 1);
    EXPECT_EQ(result.output, wire(row.message));
}

// The settings and the caller, with the data files the row needs.
std::function<void(const DoorDirectory&)> with(std::string ini,
                                               std::function<void(const DoorDirectory&)> data) {
    return [ini, data](const DoorDirectory& directory) {
        directory.write("VELMORA.INI", ini);
        directory.write("CALLER.TXT", "1\nbob\n");
        if (data) data(directory);
    };
}

std::function<void(const DoorDirectory&)> data_file(std::string bytes) {
    return [bytes](const DoorDirectory& directory) { directory.write("VELMORA.0", bytes); };
}

const std::vector<std::string> caller_argument{"CALLER.TXT"};
const std::string no_files = "\n\aVelmora v4.0: No quote data files are set up. Run SETUP again.\n";

INSTANTIATE_TEST_SUITE_P(
    EveryFailure, DoorFailure,
    ::testing::ValuesIn(std::vector<FailureCase>{
        // The caller file is not there either: the settings are looked for first.
        {"IniMissing", [](const DoorDirectory&) {}, {"NOBODY.TXT"},
         "\n\aRun SETUP again. Initalization failed.\n"},
        {"CallerFileMissing", with("0 0 0 0 0 0 1", data_file(one_quote)), {"NOBODY.TXT"},
         "\n\aError - Can't read NOBODY.TXT\n"},
        {"CallerPathIsDirectory",
         with("0 0 0 0 0 0 1",
              [](const DoorDirectory& directory) {
                  directory.write("VELMORA.0", one_quote);
                  std::filesystem::create_directory(directory.file("BOARD"));
              }),
         {"BOARD"}, "\n\aError - Can't read BOARD\n"},
        {"DataFileMissing",
         with("0 0 0 0 0 0 3",
              [](const DoorDirectory& directory) {
                  directory.write("VELMORA.0", one_quote);
                  directory.write("VELMORA.1", one_quote);
              }),
         caller_argument, "\n\aVelmora v4.0: Couldn't access VELMORA.2.\n"},
        {"FileCountZero", with("0 0 0 0 0 0 0", data_file(one_quote)), caller_argument,
         no_files},
        {"IniEmpty", with("", data_file(one_quote)), caller_argument,
         no_files},
        {"IniFancyAlone", with("1", data_file(one_quote)), caller_argument,
         no_files},
        {"IniWordBeforeCount", with("1 1 0 1 0 1 many 5", data_file(one_quote)),
         caller_argument, no_files},
        {"DataFileEmpty", with("0 0 0 0 0 0 1", data_file("")), caller_argument,
         "\n\aVelmora v4.0: VELMORA.0 is empty.\n"},
        {"DataFileIsDirectory",
         with("0 0 0 0 0 0 1",
              [](const DoorDirectory& directory) {
                  std::filesystem::create_directory(directory.file("VELMORA.0"));
              }),
         caller_argument, "\nCouldn't read VELMORA.0 properly!\n"},
        {"DataFileOneMark", with("1 0 0 0 0 0 1", data_file("#only one mark\n")),
         caller_argument, "\n\aVelmora v4.0: No quote between two # marks in VELMORA.0.\n"},
        {"DataFileNoMark", with("0 0 0 0 0 0 1", data_file("no marks at all\n")),
         caller_argument, "\n\aVelmora v4.0: No quote between two # marks in VELMORA.0.\n"},
    }),
    support::case_name);

// Without a caller file there is nothing to read: one line names the problem, one the help.
TEST(DoorFailureNoArgument, SaysWhatIsMissingAndExitsWithOne) {
    DoorDirectory directory;
    set_up(directory, "0 0 0 0 0 0 1", one_quote);
    DoorRun run;
    run.arguments = {};
    const support::Result result = run_door(directory, hour_start(13), run);
    EXPECT_EQ(result.finish.signal, 0);
    EXPECT_EQ(result.finish.exit_code, 1);
    EXPECT_EQ(result.output, "velmora: no caller file given\r\nTry 'velmora --help'.\r\n");
}

// ---------------------------------------------------------------------------------------------
// The caller file

struct CallerCase {
    std::string label;
    std::string caller_file;
    std::string name;
};

class CallerFile : public ::testing::TestWithParam<CallerCase> {};

TEST_P(CallerFile, NamesTheCaller) {
    const CallerCase& row = GetParam();
    const std::time_t second = banner_second(3);
    DoorDirectory directory;
    set_up(directory, "0 0 0 0 0 0 1", one_quote, row.caller_file);
    expect_success(run_door(directory, second),
                   plain_output(Settings{}, 3, {row.name, true}, "\e[0;36mA\n", second));
}

INSTANTIATE_TEST_SUITE_P(
    Lines, CallerFile,
    ::testing::ValuesIn(std::vector<CallerCase>{
        {"LfLineEnds", "1\nJOHN DOE\n3\n", "John Doe"},
        {"CrLfLineEnds", "1\r\nJOHN DOE\r\n3\r\n", "John Doe"},
        {"CarriageReturnInsideName", "1\nJOHN\r DOE\n", "John Doe"},
        {"CapitalisedInPlace", "1\nmcdonald\n", "McDonald"},
        {"LongFirstLine", "123456789 more than four\nbob\n", "Bob"},
        {"SecondLineCutAt49", "1\nA" + std::string(59, 'b') + "\n", "A" + std::string(48, 'b')},
        {"SecondLineExactly49", "1\nA" + std::string(48, 'b') + "\n", "A" + std::string(48, 'b')},
        {"EndsBeforeSecondLineFeed", "1\nbob", "Bob"},
        {"OnlyFirstLine", "1\n", ""},
        {"EmptyFile", "", ""},
        {"CtrlZEndsName", "1\nbob\x1A" "smith\n", "Bob"},
        {"CtrlZInFirstLine", "1\x1A\nbob\n", ""},
        {"HighBytesKept", "1\nj\x8E" "RG\n", "J\x8E" "rg"},
    }),
    support::case_name);

// ---------------------------------------------------------------------------------------------
// VELMORA.INI as the door reads it

// Any layout of white space between the seven values reads the same; so does a flag of 2 or -1.
TEST(DoorSettings, ReadsValuesWhateverTheirLayout) {
    struct {
        const char* label;
        std::string ini;
        Settings meaning;
    } const rows[] = {
        {"one line", "0 1 1 0 0 0 1", {.pause_after = 1, .time_date = 1}},
        {"one per line", "0\n1\n1\n0\n0\n0\n1\n", {.pause_after = 1, .time_date = 1}},
        {"tabs, CR LF, several blanks", "\t0  1\r\n1\t\t0 0   0\r\n1",
         {.pause_after = 1, .time_date = 1}},
        {"fancy -1", "-1 0 0 0 0 0 1", {.fancy = 1}},
        {"fancy 2", "2 0 1 0 0 0 1", {.fancy = 1, .time_date = 1}},
        {"pause after 2, fancy 1", "1 2 0 0 0 0 1", {.fancy = 1, .pause_after = 1}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        const std::time_t second = banner_second(3);
        DoorDirectory directory;
        set_up(directory, row.ini, one_quote);
        expect_success(run_door(directory, second),
                       row.meaning.fancy
                           ? fancy_output(row.meaning, 1, bob_odd, "\e[0;1mA\n", second)
                           : plain_output(row.meaning, 3, bob_odd, "\e[0;36mA\n", second));
    }
}

// ---------------------------------------------------------------------------------------------
// Standard output a regular file: the same CR LF bytes, flushed at the end

TEST(DoorOutput, FileGetsTheSameBytesAsAPipe) {
    const Settings setup{.pause_after = 1, .time_date = 1, .color_shift = 1};
    const std::time_t second = banner_second(0);
    DoorDirectory directory;
    set_up(directory, setup.ini(), "#Hi 5.\n#Hi 5.\n");
    const std::string expected = plain_output(setup, 0, bob_odd, scheme1_quote, second);

    expect_success(run_door(directory, second), expected);

    const std::string path = directory.file("OUTPUT");
    DoorRun to_file;
    to_file.in_child = [path] {
        const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(file, STDOUT_FILENO);
        ::close(file);
    };
    expect_success(run_door(directory, second, to_file), "");
    EXPECT_EQ(directory.read("OUTPUT"), expected);
}

}  // namespace
