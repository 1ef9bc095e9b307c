// SPDX-License-Identifier: MIT
// The number typed for the data-file count, read in the test's own process: from a pipe byte
// by byte, and on a pseudo-terminal as the lines the operator types.

#include <gtest/gtest.h>
#include <string>

#include "platform/console.hpp"
#include "setup/typed_number.hpp"
#include "tests/support/attached_line.hpp"

namespace {

using Kind = support::AttachedLine::Kind;

struct TypedCase {
    const char* name;
    Kind kind;
    std::string held;   // keys handed back before the number is read
    std::string typed;  // then typed; on a terminal the line ends count
    bool converted;
    std::int16_t value;  // what the value is afterwards; it starts at 3
    int next_key;        // what read_key gives next; -1: the caller is gone
    friend void PrintTo(const TypedCase& typed_case, std::ostream* out) { *out << typed_case.name; }
};

class TypedNumber : public testing::TestWithParam<TypedCase> {};

TEST_P(TypedNumber, ReadsAsFormattedInputDoes) {
    const TypedCase& row = GetParam();
    support::AttachedLine line(row.kind);
    for (auto key = row.held.rbegin(); key != row.held.rend(); ++key)
        console::unread_key(static_cast<unsigned char>(*key));
    line.type(row.typed);
    if (row.next_key < 0) line.end_keys();
    std::int16_t value = 3;
    EXPECT_EQ(read_typed_number(value), row.converted);
    EXPECT_EQ(value, row.value);
    EXPECT_EQ(console::read_key(), row.next_key);
}

const std::string long_blank_line(700, ' ');

INSTANTIATE_TEST_SUITE_P(
    Typed, TypedNumber,
    testing::ValuesIn(std::vector<TypedCase>{
        {"PipeSkipsLinesAndLeavesTheNextByte", Kind::pipes, "", "  \n\n 12x-2\n", true, 12, 'x'},
        {"PipeNoNumberStaysForTheMenu", Kind::pipes, "", "abc", false, 3, 'a'},
        {"PipeEnded", Kind::pipes, "", " ", false, 3, -1},
        {"PipeHeldKeysFirst", Kind::pipes, "4", "2q", true, 42, 'q'},
        {"TerminalSkipsEmptyLines", Kind::terminal, "", "\n  \n 7\nk\n", true, 7, 'k'},
        {"TerminalDropsTheRestOfTheLine", Kind::terminal, "", "12x y\nk\n", true, 12, 'k'},
        {"TerminalNoNumberDropsItsLine", Kind::terminal, "", "abc\nk\n", false, 3, 'k'},
        {"TerminalLineLongerThanAPiece", Kind::terminal, "", long_blank_line + "-5 x" +
                                                                 long_blank_line + "\nk\n",
         true, -5, 'k'},
        {"TerminalHeldKeysFirst", Kind::terminal, "4", "2 x\nk\n", true, 42, 'k'},
        {"TerminalHungUp", Kind::terminal, "", "", false, 3, -1},
    }),
    [](const testing::TestParamInfo<TypedCase>& info) { return info.param.name; });

// A number ended with the terminal's end-of-file key has no line end after it: as formatted
// input does, the read looks on into the next line to see the number end, and drops that line.
TEST(TypedNumberOnTerminal, ANumberEndedByEndOfFileTakesTheNextLine) {
    support::AttachedLine line(Kind::terminal);
    line.type("8\x04" "k\nm\n");
    std::int16_t value = 3;
    EXPECT_TRUE(read_typed_number(value));
    EXPECT_EQ(value, 8);
    EXPECT_EQ(console::read_key(), 'm');
}

}  // namespace
