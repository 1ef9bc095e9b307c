// velmora-quotes import: fortune files of our own to exact data files, which then pass check and
// give the door its quotes.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/quotes/quotes_run.hpp"
#include "tests/support/door_directory.hpp"
#include "tests/support/process.hpp"

namespace {

using quotes_test::findings_in;
using quotes_test::run_quotes;
using support::DoorDirectory;

std::string lines_from(int first, int last, const std::string& stem) {
    std::string lines;
    for (int line = first; line <= last; ++line) lines += stem + std::to_string(line) + "\n";
    return lines;
}

// One entry a line of the list below, in input lines: 1-2, 4, 6, 8, 10, 12-23, 25-35, 37-39.
const std::string fortunes =
    // Underlined with "_\b", bold with "X\bX".
    "The _\bb_\bo_\bo_\bk is in the H\bHA\bAL\bLL\bL.\n"
    "\t-- nroff\n"
    "%\n"
    "Name:\tVelmora\n"
    "%\n"
    // é, è, ü and ï are in CP437; the dash, the quotation marks and the euro become ASCII; the
    // ideograph has no CP437 form, and 0xFF is no UTF-8.
    "Caf\xC3\xA9 cr\xC3\xA8me in Z\xC3\xBCrich \xE2\x80\x94 \xE2\x80\x9Cna\xC3\xAFve\xE2\x80\x9D,"
    " \xE2\x82\xAC" "5, \xE6\x97\xA5, \xFF.\n"
    "%\n"
    "Press # to go on.\n"
    "%\n" +
    std::string(80, 'w') + "\n"
    "%\n" +
    lines_from(1, 12, "tall ") +
    "%\n" +
    lines_from(1, 10, "line ") + std::string(79, 'x') + "\n"
    "%\n"
    "\n"
    "Blank lines around me go, and blanks after me.   \n"
    "\n"
    "%\n";

const std::string fortunes_imported =
    "#\nThe book is in the HALL.\n        -- nroff\n"
    "#\nName:   Velmora\n"
    "#\nCaf\x82 cr\x8Ame in Z\x81rich -- \"na\x8Bve\", EUR5, ?, ?.\n"
    "#\n" + lines_from(1, 10, "line ") + std::string(79, 'x') + "\n"
    "#\nBlank lines around me go, and blanks after me.\n";

const std::string fortunes_summary =
    "fortunes:8: note: entry dropped: it holds a #, which the door takes for a quote's end\n"
    "fortunes:10: note: entry dropped: a line is 80 columns wide; at most 79 fit\n"
    "fortunes:12: note: entry dropped: it has 12 lines; at most 11 fit the fancy display with the "
    "time panel and the key prompt\n"
    "velmora-quotes: kept 5 of 8 entries, dropped 3: 1 with a # mark, 1 too wide, 1 too tall\n";

// As the offensive fortune files come.
const std::string offensive = "Jul qvq gur puvpxra pebff gur ebnq?\n%\nGb trg gb gur bgure fvqr.\n";
const std::string offensive_imported =
    "#\nWhy did the chicken cross the road?\n#\nTo get to the other side.\n";

// A line feed leaves the door as CR LF.
std::string wire(std::string text) {
    std::string bytes;
    for (char byte : text) bytes += byte == '\n' ? std::string("\r\n") : std::string(1, byte);
    return bytes;
}

TEST(Import, MakesDataFilesThatPassCheckAndReachTheDoor) {
    DoorDirectory directory;
    directory.write("fortunes", fortunes);
    directory.write("offensive", offensive);

    const auto plain = run_quotes({"import", "fortunes"}, directory.path());
    EXPECT_EQ(plain.out, fortunes_imported);
    EXPECT_EQ(plain.err, fortunes_summary);
    EXPECT_EQ(plain.exit_code, 0);

    const auto decoded = run_quotes({"import", "--rot13", "offensive"}, directory.path());
    EXPECT_EQ(decoded.out, offensive_imported);
    EXPECT_EQ(decoded.err, "velmora-quotes: kept 2 of 2 entries, dropped 0\n");
    EXPECT_EQ(decoded.exit_code, 0);

    // The strictest settings: fancy display, key prompt and time panel.
    directory.write("VELMORA.INI", "1 1 1 0 0 1 2");
    directory.write("VELMORA.0", plain.out);
    directory.write("VELMORA.1", decoded.out);
    const auto check = run_quotes({"check"}, directory.path());
    EXPECT_EQ(findings_in(check.out), std::vector<std::string>{}) << check.out;
    EXPECT_EQ(check.exit_code, 0) << check.out;

    directory.write("VELMORA.INI", "0 0 0 0 0 0 2");
    directory.write("CALLER.TXT", "BOARD\nANN LEE\n");
    support::Launch door;
    door.program = VELMORA_DOOR;
    door.arguments = {"CALLER.TXT"};
    door.directory = directory.path();
    door.frozen_clock = "2026-12-22 13:05:00";
    door.environment = {"ASAN_OPTIONS=verify_asan_link_order=0:exitcode=86"};
    const support::Result shown = support::run_piped(door);
    EXPECT_EQ(shown.finish.exit_code, 0) << shown.output;
    const std::vector<std::string> imported = {
        "\nThe book is in the HALL.\n        -- nroff\n",
        "\nName:   Velmora\n",
        "\nCaf\x82 cr\x8Ame in Z\x81rich -- \"na\x8Bve\", EUR5, ?, ?.\n",
        "\n" + lines_from(1, 10, "line ") + std::string(79, 'x') + "\n",
        "\nBlank lines around me go, and blanks after me.\n",
        "\nWhy did the chicken cross the road?\n",
        "\nTo get to the other side.\n",
    };
    int found = 0;
    for (const std::string& quote : imported)
        found += shown.output.find("quote for this logon is, \r\n\e[0;36m" + wire(quote)) !=
                 std::string::npos;
    EXPECT_EQ(found, 1) << shown.output;
}

struct EdgeCase {
    std::string name;
    std::string input;
    std::vector<std::string> arguments;
    std::string out, err;
    int exit_code;
};

void PrintTo(const EdgeCase& value, std::ostream* out) { *out << value.name; }

class ImportEdge : public ::testing::TestWithParam<EdgeCase> {};

TEST_P(ImportEdge, WritesAllOrNothing) {
    const EdgeCase& row = GetParam();
    DoorDirectory directory;
    directory.write("input", row.input);
    const auto run = run_quotes(row.arguments, directory.path());
    EXPECT_EQ(run.out, row.out);
    EXPECT_EQ(run.err, row.err);
    EXPECT_EQ(run.exit_code, row.exit_code);
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, ImportEdge,
    ::testing::ValuesIn(std::vector<EdgeCase>{
        // The door needs two marks, so one quote makes no data file.
        {"OneEntry", "Only one.\n", {"import", "input"}, "",
         "velmora-quotes: kept 1 of 1 entry, dropped 0\n"
         "velmora-quotes: nothing written; the door needs at least two quotes in a data file\n",
         1},
        {"DosLineEndsAndLastSeparator", "One\r\n%\r\nTwo\r\n%", {"import", "input"},
         "#\nOne\n#\nTwo\n", "velmora-quotes: kept 2 of 2 entries, dropped 0\n", 0},
        // Entries never run on from one file into the next.
        {"TwoFiles", "No line end", {"import", "input", "input"},
         "#\nNo line end\n#\nNo line end\n", "velmora-quotes: kept 2 of 2 entries, dropped 0\n",
         0},
        // Every file is opened before anything is written.
        {"MissingFile", "One\n%\nTwo\n", {"import", "input", "nowhere"}, "",
         "velmora-quotes: nowhere: No such file or directory\n", 1},
    }),
    [](const ::testing::TestParamInfo<EdgeCase>& info) { return info.param.name; });

}  // namespace
