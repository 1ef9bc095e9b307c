// SPDX-License-Identifier: MIT
// The settings file's reader: VELMORA.INI read as formatted scanning reads it, whatever its
// layout, in every build.

#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "common/settings.hpp"
#include "platform/files.hpp"
#include "tests/support/cases.hpp"
#include "tests/support/door_directory.hpp"

namespace {

using support::PrintTo;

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
    const files::File file = files::open_regular(folder.file("VELMORA.INI").c_str());
    ASSERT_TRUE(file.is_open());
    DisplayOptions options{};
    EXPECT_EQ(read_options(file.descriptor(), options), GetParam().converted);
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

}  // namespace
