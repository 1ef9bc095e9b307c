// SPDX-License-Identifier: MIT
// setup's command line: the answers it gives without touching the screen, operands that change
// nothing, and the log file --log names.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <regex>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "common/version.hpp"
#include "tests/setup/setup_run.hpp"
#include "tests/support/cases.hpp"

namespace setup_test {
namespace {

using support::PrintTo;

struct Answer {
    const char* name;
    std::vector<std::string> arguments;
    int exit_code;
    std::string output_starts;  // standard output begins with this; empty: nothing on it
    std::string errors;         // all of standard error
};

const std::string version_line = "setup (Velmora) " + std::string(velmora_version) + "\n";

// A wrong command line on standard error: the problem, then where to look.
std::string refusal(const std::string& problem) {
    return "setup: " + problem + "\nTry 'setup --help'.\n";
}

const Answer answers[] = {
    {"Help", {"--help"}, 0, "Usage: setup [OPTION]...\n", ""},
    {"ShortHelp", {"-h"}, 0, "Usage: setup [OPTION]...\n", ""},
    {"HelpAfterAnOperand", {"extra", "--help"}, 0, "Usage: setup [OPTION]...\n", ""},
    {"Version", {"--version"}, 0, version_line, ""},
    {"LogAsNextWordThenHelp", {"--log", "setup.log", "-h"}, 0, "Usage: setup [OPTION]...\n", ""},
    {"UnknownLetter", {"-x"}, 1, "", refusal("unknown option '-x'")},
    {"UnknownLetterInCluster", {"-zx"}, 1, "", refusal("unknown option '-z'")},
    {"UnknownWord", {"--bogus"}, 1, "", refusal("unknown option '--bogus'")},
    {"UnknownWordWithValue", {"--bogus=1"}, 1, "", refusal("unknown option '--bogus'")},
    {"UnknownWordAfterAnOperand", {"extra", "--bogus"}, 1, "", refusal("unknown option '--bogus'")},
    {"HelpWithValue", {"--help=x"}, 1, "", refusal("option '--help' takes no value")},
    {"VersionWithValue", {"--version=1"}, 1, "", refusal("option '--version' takes no value")},
    {"LogWithoutFile", {"--log"}, 1, "", refusal("option '--log' needs a value")},
    {"LogEmpty", {"--log="}, 1, "", refusal("option '--log' needs a value")},
    {"LogEmptyAsNextWord", {"--log", ""}, 1, "", refusal("option '--log' needs a value")},
};

class SetupCommandLine : public testing::TestWithParam<Answer> {};

TEST_P(SetupCommandLine, AnswersBeforeTheScreenIsTouched) {
    const Answer& row = GetParam();
    support::DoorDirectory directory, elsewhere;
    directory.write("VELMORA.INI", sample_settings);
    support::Launch launch = setup_launch(directory);
    launch.arguments = row.arguments;
    launch.errors_file = elsewhere.file("stderr");
    const support::Result result = support::run_piped(launch, "1q");

    EXPECT_EQ(result.finish.exit_code, row.exit_code);
    EXPECT_EQ(elsewhere.read("stderr"), row.errors);
    if (row.output_starts.empty()) {
        EXPECT_EQ(result.output, "");
    } else {
        EXPECT_TRUE(result.output.starts_with(row.output_starts)) << result.output;
    }
    // Plain text: no screen bytes, no CR added, and the settings untouched.
    EXPECT_EQ(result.output.find_first_of("\e\r"), std::string::npos) << result.output;
    EXPECT_EQ(directory.read("VELMORA.INI"), sample_settings);
    EXPECT_EQ(directory.listing(), "VELMORA.INI");
}

INSTANTIATE_TEST_SUITE_P(Cases, SetupCommandLine, testing::ValuesIn(answers),
                         support::case_name);

// The help fits one 80x24 screen, names every option and ends with the exit status.
TEST(SetupHelp, FitsOneScreenAndListsEveryOption) {
    support::DoorDirectory directory;
    support::Launch launch = setup_launch(directory);
    launch.arguments = {"--help"};
    const support::Result result = support::run_piped(launch);
    ASSERT_EQ(result.finish.exit_code, 0);

    std::istringstream help(result.output);
    std::vector<std::string> lines;
    for (std::string line; std::getline(help, line);) lines.push_back(line);
    EXPECT_LE(lines.size(), 23u) << "leaves no row for the prompt";
    for (const std::string& line : lines) EXPECT_LT(line.size(), 80u) << line;
    for (const char* option : {"--log=FILE", "-h, --help", "--version"})
        EXPECT_NE(result.output.find(option), std::string::npos) << option;
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(lines.back().starts_with("Exit status:")) << lines.back();
}

// Operands were always ignored, and after "--" a word like an option is one: the run is the same
// byte for byte.
TEST(SetupOperands, ChangeNothing) {
    support::DoorDirectory plain, with_operands;
    plain.write("VELMORA.INI", sample_settings);
    with_operands.write("VELMORA.INI", sample_settings);
    const support::Result expected = support::run_piped(setup_launch(plain), "17 5\nq");
    support::Launch launch = setup_launch(with_operands);
    launch.arguments = {"VELMORA.INI", "-", "extra", "--", "--bogus"};
    const support::Result result = support::run_piped(launch, "17 5\nq");

    EXPECT_EQ(result.finish.exit_code, expected.finish.exit_code);
    EXPECT_EQ(result.output, expected.output);
    EXPECT_EQ(with_operands.read("VELMORA.INI"), plain.read("VELMORA.INI"));
}

// --log=FILE: each failure as one dated line naming its reason; a good run adds nothing.
struct Logged {
    const char* name;
    std::function<void(const support::DoorDirectory&)> prepare;
    bool as_child_user;
    std::string message;  // the entry after "velmora-setup[PID]: "; empty: no line at all
};

const Logged logged[] = {
    {"SettingsAreADirectory",
     [](const support::DoorDirectory& directory) {
         std::filesystem::create_directory(directory.file("VELMORA.INI"));
     },
     false, "Can't open VELMORA.INI: not a regular file"},
    {"SaveRefusedForAReadOnlyFile",
     [](const support::DoorDirectory& directory) {
         directory.write("VELMORA.INI", sample_settings);
         give_to_child_user(directory.path());
         give_to_child_user(directory.file("VELMORA.INI"));
         ::chmod(directory.file("VELMORA.INI").c_str(), 0444);
     },
     true, "FATAL ERROR! Can't create VELMORA.INI!: Permission denied"},
    {"Saved",
     [](const support::DoorDirectory& directory) {
         directory.write("VELMORA.INI", sample_settings);
     },
     false, ""},
};

class SetupLogFile : public testing::TestWithParam<Logged> {};

TEST_P(SetupLogFile, GetsOneDatedLinePerFailure) {
    const Logged& row = GetParam();
    support::DoorDirectory directory, logs;
    row.prepare(directory);
    give_to_child_user(logs.path());
    std::optional<SetupForChildUser> reachable;
    support::Launch launch =
        row.as_child_user ? reachable.emplace().launch(directory) : setup_launch(directory);
    launch.arguments = {"--log=" + logs.file("setup.log")};
    const support::Result result = support::run_piped(launch, "1q");

    EXPECT_EQ(result.finish.exit_code, row.message.empty() ? 0 : 1);
    if (row.message.empty()) {
        EXPECT_FALSE(logs.exists("setup.log")) << logs.read("setup.log");
        return;
    }
    const std::string place = std::filesystem::canonical(directory.path()).string();
    const std::regex dated_line(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d{4} velmora-setup\[\d+\]: )");
    const std::string log = logs.read("setup.log");
    std::smatch stamp;
    ASSERT_TRUE(std::regex_search(log, stamp, dated_line, std::regex_constants::match_continuous))
        << log;
    EXPECT_EQ(log.substr(stamp.length()), row.message + " (door directory " + place + ")\n");
}

INSTANTIATE_TEST_SUITE_P(Runs, SetupLogFile, testing::ValuesIn(logged),
                         support::case_name);

}  // namespace
}  // namespace setup_test
