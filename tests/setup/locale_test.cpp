// SPDX-License-Identifier: MIT
// setup on the operator's own terminal follows the locale: where its character set is UTF-8 the
// glyphs leave as UTF-8 and show exactly what the CP437 bytes show in the C locale; everywhere
// else they stay CP437 bytes.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/setup/setup_run.hpp"
#include "tests/support/cases.hpp"

namespace setup_test {
namespace {

using support::PrintTo;

const std::vector<std::string> utf8_locale = {"LC_ALL=C.UTF-8"};

// What setup sends up to its first wait for a menu key.
std::string output_up_to_menu(const std::vector<std::string>& environment) {
    support::DoorDirectory directory;
    directory.write("VELMORA.INI", sample_settings);
    SetupOnTerminal setup(directory, {}, environment);
    EXPECT_TRUE(setup.await_menu()) << setup.output();
    return setup.output();
}

struct LocaleCase {
    std::string label;
    std::vector<std::string> environment;  // over LC_ALL=C
    bool utf8;
};

class SetupLocale : public ::testing::TestWithParam<LocaleCase> {};

TEST_P(SetupLocale, SendsUtf8OnlyWhereTheCharacterSetIsUtf8) {
    const LocaleCase& row = GetParam();
    const std::string cp437 = output_up_to_menu({});
    ASSERT_NE(cp437.find('\xC4'), std::string::npos) << "no CP437 rule in the C locale's screen";
    const std::string sent = output_up_to_menu(row.environment);
    if (row.utf8) {
        const support::Result converted = support::iconv(cp437, "CP437", "UTF-8");
        ASSERT_EQ(converted.finish.exit_code, 0);
        EXPECT_EQ(sent, converted.output);
    } else {
        EXPECT_EQ(sent, cp437);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Locales, SetupLocale,
    ::testing::ValuesIn(std::vector<LocaleCase>{
        {"LcAllUtf8", utf8_locale, true},
        {"LangAloneUtf8", {"LC_ALL=", "LC_CTYPE=", "LANG=C.UTF-8"}, true},
        {"CtypeUtf8UnderLangC", {"LC_ALL=", "LANG=C", "LC_CTYPE=C.UTF-8"}, true},
        {"Posix", {"LC_ALL=POSIX"}, false},
        {"NoLocaleSet", {"LC_ALL=", "LC_CTYPE=", "LANG="}, false},
        // A name that says UTF-8 is not a locale: setlocale refuses it and C stays in force.
        {"UnknownUtf8Name", {"LC_ALL=xx_XX.UTF-8"}, false},
    }),
    support::case_name);

// The same keys in both locales; after each step the two terminals must show the same.
TEST(SetupLocaleScreens, Utf8ScreenIsTheCp437ScreenCellForCell) {
    support::DoorDirectory c_directory, utf8_directory;
    c_directory.write("VELMORA.INI", sample_settings);
    utf8_directory.write("VELMORA.INI", sample_settings);
    SetupOnTerminal in_c(c_directory);
    SetupOnTerminal in_utf8(utf8_directory, {}, utf8_locale);

    auto expect_same_screens = [&](const char* step) {
        support::Screen utf8_screen;
        utf8_screen.feed_utf8(in_utf8.output());
        const auto c_screen = in_c.screen();
        EXPECT_EQ(utf8_screen.differences(*c_screen), "")
            << step << ", UTF-8 terminal:\n" << utf8_screen.dump()
            << "C terminal:\n" << c_screen->dump();
    };

    ASSERT_TRUE(in_c.await_menu() && in_utf8.await_menu());
    expect_same_screens("static screen");
    ASSERT_TRUE(in_c.press("1") && in_utf8.press("1"));
    ASSERT_TRUE(in_c.press("6") && in_utf8.press("6"));
    expect_same_screens("after keys 1 and 6");
    ASSERT_TRUE(in_c.enter_number("12\n") && in_utf8.enter_number("12\n"));
    expect_same_screens("after the number entry");
    const auto c_end = in_c.finish_with("q");
    const auto utf8_end = in_utf8.finish_with("q");
    ASSERT_TRUE(c_end.has_value() && utf8_end.has_value());
    EXPECT_EQ(utf8_end->exit_code, c_end->exit_code);
    expect_same_screens("after the save");

    const support::Result checked = support::iconv(in_utf8.output(), "UTF-8", "UTF-8");
    EXPECT_EQ(checked.finish.exit_code, 0) << "not valid UTF-8";
    EXPECT_EQ(checked.output, in_utf8.output());
}

}  // namespace
}  // namespace setup_test
