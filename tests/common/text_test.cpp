// SPDX-License-Identifier: MIT
// The shared pieces that need no line and no file: CP437 art, decimal numbers, and the temporary
// names a save gives VELMORA.INI.

#include <gtest/gtest.h>
#include <climits>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "common/cp437.hpp"
#include "platform/temporary_files.hpp"
#include "text/decimal.hpp"

namespace {

using namespace cp437::literals;

TEST(Cp437, ArtBecomesSingleBytesAndKeepsEscapes) {
    constexpr auto art = u8"\e[0;1;30m┌"_cp437 + cp437::repeat<3>(u8"─"_cp437) + u8"┐"_cp437 +
                         cp437::blanks<2>() + u8"█▀▄═"_cp437;
    EXPECT_EQ(art.view(), "\x1b[0;1;30m\xDA\xC4\xC4\xC4\xBF  \xDB\xDF\xDC\xCD");
    static_assert(art.size == 9 + 5 + 2 + 4);
}

TEST(Text, DecimalPrintsAsPercentD) {
    const std::pair<long, std::string> cases[] = {
        {0, "0"}, {7, "7"}, {-2, "-2"}, {32767, "32767"}, {-32768, "-32768"},
        {LONG_MIN, std::to_string(LONG_MIN)}};
    for (const auto& [value, text] : cases)
        EXPECT_EQ(std::string_view(text::Decimal(value)), text) << value;
}

// The temporary names a save gives VELMORA.INI: each names its maker, and check finds them all.
TEST(TemporaryNames, NameTheirMakerAndNoOneElse) {
    for (std::uint32_t owner : {1u, 2u, 300u, 32767u, 65536u, 4194303u}) {
        for (unsigned draw = 0; draw < temporary_files::draws_per_owner; ++draw) {
            char name[sizeof "dir/VELMORA.INI.abcdef"];
            temporary_files::make_name(name, "dir/VELMORA.INI", owner, draw);
            const std::string_view file = std::string_view(name).substr(4);
            SCOPED_TRACE(file);
            EXPECT_TRUE(temporary_files::is_temporary_name(file, "VELMORA.INI"));
            EXPECT_EQ(temporary_files::owner_of(file, "VELMORA.INI"), owner);
        }
    }
    // Names the operator might give a copy: temporary-looking, but nobody's.
    for (std::string_view name : {"VELMORA.INI.backup", "VELMORA.INI.BACKUP", "VELMORA.INI.old123",
                                  "VELMORA.INI.a1B2c3", "VELMORA.INI.aaaaaa", "VELMORA.INI.000000"}) {
        EXPECT_TRUE(temporary_files::is_temporary_name(name, "VELMORA.INI")) << name;
        EXPECT_EQ(temporary_files::owner_of(name, "VELMORA.INI"), 0u) << name;
    }
    for (std::string_view name : {"VELMORA.INI.abcde", "VELMORA.INI.abcdefg", "VELMORA.INI_abcdef",
                                  "VELMORA.INI.abc-ef", "VELMORA.IN.abcdef"})
        EXPECT_FALSE(temporary_files::is_temporary_name(name, "VELMORA.INI")) << name;
}

}  // namespace
