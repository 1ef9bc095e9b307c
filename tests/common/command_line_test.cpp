// SPDX-License-Identifier: MIT
// The shared command line, on the forms the built programs do not all use: letters with values,
// clusters, operands among the options, and the refusals that name the option as written.

#include <gtest/gtest.h>

#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "common/command_line.hpp"
#include "common/failure_log.hpp"

namespace {

using command_line::Operands;
using command_line::Takes;

// Options like those of a command with a value-taking letter.
enum { rot13 = 1, from, output, verbose, log };
constexpr command_line::Option options[] = {
    {rot13, "rot13", '\0', Takes::nothing},
    {from, "from", '\0', Takes::value},
    {output, "", 'o', Takes::value},
    {verbose, "verbose", 'v', Takes::nothing},
    {log, "log", 'l', Takes::file_name},
};
constexpr command_line::Program tool = {"tool", "Usage: tool\n"};

// What the parser made of the line: the options in order, with their values, then "|" and the
// operands, all divided by blanks.
std::string parse(Operands operands, std::vector<std::string> words) {
    words.insert(words.begin(), "check");  // a command's name, as a command's options see it
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    command_line::Parser line(tool, static_cast<int>(words.size()), argv.data(), options,
                              operands);
    std::string trace;
    while (const int option = line.next()) {
        trace += option == rot13    ? "rot13"
                 : option == from   ? "from"
                 : option == output ? "o"
                 : option == log    ? "log"
                                    : "v";
        if (line.value()) trace += "=" + std::string(line.value());
        trace += ' ';
    }
    trace += '|';
    for (const char* operand : line.operands()) trace += " " + std::string(operand);
    return trace;
}

struct LineCase {
    std::string label;
    Operands operands;
    std::vector<std::string> words;
    std::string trace;
};

void PrintTo(const LineCase& value, std::ostream* out) { *out << value.label; }

class CommandLineForms : public testing::TestWithParam<LineCase> {};

TEST_P(CommandLineForms, ReadAsWritten) {
    const LineCase& row = GetParam();
    EXPECT_EQ(parse(row.operands, row.words), row.trace);
}

constexpr Operands mixed = Operands::mixed;
constexpr Operands end_options = Operands::end_options;

INSTANTIATE_TEST_SUITE_P(
    Lines, CommandLineForms,
    testing::ValuesIn(std::vector<LineCase>{
        {"Nothing", mixed, {}, "|"},
        {"Word", mixed, {"--rot13", "a"}, "rot13 | a"},
        {"ShortenedWord", mixed, {"--rot", "--fr", "x", "--verb"}, "rot13 from=x v |"},
        {"WordWithEquals", mixed, {"--from=latin1", "a"}, "from=latin1 | a"},
        {"WordWithNextWord", mixed, {"--from", "latin1", "a"}, "from=latin1 | a"},
        {"WordWithEmptyValue", mixed, {"--from=", "a"}, "from= | a"},
        {"FileNameAsLetterAndAsWord", mixed, {"-lone", "--log", "two"}, "log=one log=two |"},
        {"ValueHoldsEquals", mixed, {"--from=a=b"}, "from=a=b |"},
        {"LetterWithValueInWord", mixed, {"-oout", "a"}, "o=out | a"},
        {"LetterWithNextWord", mixed, {"-o", "out", "a"}, "o=out | a"},
        {"ClusterEndingInValue", mixed, {"-vvoout"}, "v v o=out |"},
        {"ClusterValueFromNextWord", mixed, {"-vo", "out"}, "v o=out |"},
        {"ValueThatLooksLikeAnOption", mixed, {"-o", "--rot13"}, "o=--rot13 |"},
        {"DashAloneIsAnOperand", mixed, {"-", "-v"}, "v | -"},
        {"OptionsAmongOperands", mixed, {"a", "-v", "b", "--rot13"}, "v rot13 | a b"},
        {"DoubleDashEndsOptions", mixed, {"-v", "--", "-v", "--rot13"}, "v | -v --rot13"},
        {"DoubleDashAfterAnOperand", mixed, {"a", "--", "-v"}, "| a -v"},
        {"FirstOperandEndsOptions", end_options, {"-v", "a", "-v", "--zz"}, "v | a -v --zz"},
        {"DoubleDashBeforeFirstOperand", end_options, {"--", "-v"}, "| -v"},
        {"DoubleDashAfterFirstOperandIsItsOwn", end_options, {"a", "--", "b"}, "| a -- b"},
    }),
    [](const auto& info) { return info.param.label; });

// A program with commands: its own options before the command, then the command's options,
// read from the command's name on, as velmora-quotes reads "import" and "check".
TEST(CommandLineCommands, ReadTheirOwnOptionsFromTheCommandOn) {
    std::vector<std::string> words = {"tool", "-v", "import", "a", "-oout", "--from", "koi8-r",
                                      "b", "--", "-c"};
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    command_line::Parser line(tool, static_cast<int>(words.size()), argv.data(), options,
                              end_options);
    EXPECT_EQ(line.next(), verbose);
    EXPECT_EQ(line.next(), 0);
    const std::span<char*> command = line.operands();
    ASSERT_EQ(command.size(), 8u);
    EXPECT_STREQ(command[0], "import");

    command_line::Parser import(tool, static_cast<int>(command.size()), command.data(), options,
                                mixed);
    EXPECT_EQ(import.next(), output);
    EXPECT_STREQ(import.value(), "out");
    EXPECT_EQ(import.next(), from);
    EXPECT_STREQ(import.value(), "koi8-r");
    EXPECT_EQ(import.next(), 0);
    const std::span<char*> files = import.operands();
    ASSERT_EQ(files.size(), 3u);
    EXPECT_STREQ(files[0], "a");
    EXPECT_STREQ(files[1], "b");
    EXPECT_STREQ(files[2], "-c");
}

struct RefusalCase {
    std::string label;
    Operands operands;
    std::vector<std::string> words;
    std::string problem;  // the first line, after "tool: "
};

void PrintTo(const RefusalCase& value, std::ostream* out) { *out << value.label; }

// The refusal as a regular expression that matches it whole.
std::string exactly(const std::string& text) {
    std::string pattern = "^";
    for (char byte : text) {
        if (std::string("\\^$.|?*+()[]{}").find(byte) != std::string::npos) pattern += '\\';
        pattern += byte;
    }
    return pattern + "$";
}

class CommandLineRefusal : public testing::TestWithParam<RefusalCase> {};

TEST_P(CommandLineRefusal, NamesTheOptionAsWrittenAndPointsToHelp) {
    const RefusalCase& row = GetParam();
    EXPECT_EXIT(
        {
            failure_log::identify("tool", nullptr, failure_log::Shown::standard_error);
            parse(row.operands, row.words);
        },
        testing::ExitedWithCode(1),
        exactly("tool: " + row.problem + "\nTry 'tool --help'.\n"));
}

INSTANTIATE_TEST_SUITE_P(
    Lines, CommandLineRefusal,
    testing::ValuesIn(std::vector<RefusalCase>{
        {"UnknownWord", mixed, {"--zz"}, "unknown option '--zz'"},
        {"UnknownWordWithValue", mixed, {"--zz=3"}, "unknown option '--zz'"},
        {"AmbiguousShortening", mixed, {"--ver"}, "option '--ver' is ambiguous"},
        {"ShorteningWithUnknownRest", mixed, {"--rotx"}, "unknown option '--rotx'"},
        {"WordGivenAValue", mixed, {"--rot13=yes"}, "option '--rot13' takes no value"},
        {"HelpGivenAValue", mixed, {"--help=x"}, "option '--help' takes no value"},
        {"VersionGivenAValue", mixed, {"--version=1"}, "option '--version' takes no value"},
        {"UnknownLetterInCluster", mixed, {"-zz"}, "unknown option '-z'"},
        {"UnknownLetterAfterAKnownOne", mixed, {"-vx"}, "unknown option '-x'"},
        {"UnknownLetterBeforeHelp", mixed, {"-xh"}, "unknown option '-x'"},
        {"WordWithoutItsValue", mixed, {"a", "--from"}, "option '--from' needs a value"},
        {"LetterWithoutItsValue", mixed, {"-vo"}, "option '-o' needs a value"},
        // A file name cannot be empty, however it is given.
        {"EmptyFileNameAfterEquals", mixed, {"--log="}, "option '--log' needs a value"},
        {"EmptyFileNameAsNextWord", mixed, {"--log", ""}, "option '--log' needs a value"},
        {"EmptyFileNameAfterLetter", mixed, {"-l", "", "a"}, "option '-l' needs a value"},
        {"UnknownAfterAnOperand", mixed, {"a", "--zz"}, "unknown option '--zz'"},
    }),
    [](const auto& info) { return info.param.label; });

TEST(CommandLineRefusal, OfAnOperandUsesTheSameTwoLines) {
    EXPECT_EXIT(
        {
            failure_log::identify("tool", nullptr, failure_log::Shown::standard_error);
            command_line::refuse(tool, {"no file given"});
        },
        testing::ExitedWithCode(1), exactly("tool: no file given\nTry 'tool --help'.\n"));
}

}  // namespace
