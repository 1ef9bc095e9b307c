// SPDX-License-Identifier: MIT
// velmora-quotes import: fortune files of our own to exact data files, which then pass check and
// give the door its quotes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "common/version.hpp"
#include "quotes/import.hpp"
#include "tests/quotes/quotes_run.hpp"
#include "tests/support/cases.hpp"
#include "tests/support/door_directory.hpp"
#include "tests/support/process.hpp"
#include "tests/support/text.hpp"

namespace {

using quotes_test::findings_in;
using quotes_test::run_quotes;
using support::DoorDirectory;
using support::PrintTo;

std::string lines_from(int first, int last, const std::string& stem) {
    std::string lines;
    for (int line = first; line <= last; ++line) lines += stem + std::to_string(line) + "\n";
    return lines;
}

// One entry a line of the list below, in input lines: 1-2, 4, 6, 8, 10, 12-23, 25-35, 37-39, 41.
const std::string fortunes =
    // Underlined with "_\b", bold with "X\bX".
    "The _\bb_\bo_\bo_\bk is in the H\bHA\bAL\bLL\bL.\n"
    "\t-- nroff\n"
    "%\n"
    "Name:\tVelmora\n"
    "%\n"
    // é, è, ü and ï are in CP437; the dash, the quotation marks and the euro are transliterated;
    // the ideograph has no CP437 form, 0xFF is no UTF-8, and CP437 has the pilcrow only at a
    // control byte: each becomes '?', with a warning each.
    "Caf\xC3\xA9 cr\xC3\xA8me in Z\xC3\xBCrich \xE2\x80\x94 \xE2\x80\x9Cna\xC3\xAFve\xE2\x80\x9D,"
    " \xE2\x82\xAC" "5, Tokyo\xE6\x97\xA5, caf\xFF, \xC2\xB6 2.\n"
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
    "%\n"
    // A word of Cyrillic alone, which no caller could read.
    "The word \u041C\u0438\u0440 means peace.\n";

const std::string fortunes_imported =
    "#\nThe book is in the HALL.\n        -- nroff\n"
    "#\nName:   Velmora\n"
    "#\nCaf\x82 cr\x8Ame in Z\x81rich -- \"na\x8Bve\", EUR5, Tokyo?, caf?, ? 2.\n"
    "#\n" + lines_from(1, 10, "line ") + std::string(79, 'x') + "\n"
    "#\nBlank lines around me go, and blanks after me.\n";

const std::string fortunes_summary =
    "fortunes:6: warning: not UTF-8; the bytes that are not became ?, here and later in the "
    "file; name its charset with --from=CHARSET\n"
    "fortunes:6: warning: U+65E5 has no CP437 glyph and became ?, the first such character in "
    "the file\n"
    "fortunes:6: warning: U+00B6 is CP437's 0x14, a control byte that terminals act on instead "
    "of showing, and became ?, the first such character in the file\n"
    "fortunes:8: note: entry dropped: it holds a #, which the door takes for a quote's end\n"
    "fortunes:10: note: entry dropped: a line is 80 columns wide; at most 79 fit\n"
    "fortunes:12: note: entry dropped: it has 12 lines; at most 11 fit the fancy display with the "
    "time panel and the key prompt\n"
    "fortunes:41: note: entry dropped: a word of 3 letters would show only as ?, which no caller "
    "can read\n"
    "velmora-quotes: kept 5 of 9 entries, dropped 4: 1 with a # mark, 1 too wide, 1 too tall, 1 "
    "with a whole word as ?; 4 characters transliterated; 3 characters became ?: 1 with no CP437 "
    "glyph, 1 with a CP437 glyph only at a control byte, 1 not UTF-8\n";

// As the offensive fortune files come.
const std::string offensive = "Jul qvq gur puvpxra pebff gur ebnq?\n%\nGb trg gb gur bgure fvqr.\n";
const std::string offensive_imported =
    "#\nWhy did the chicken cross the road?\n#\nTo get to the other side.\n";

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
        "\nCaf\x82 cr\x8Ame in Z\x81rich -- \"na\x8Bve\", EUR5, Tokyo?, caf?, ? 2.\n",
        "\n" + lines_from(1, 10, "line ") + std::string(79, 'x') + "\n",
        "\nBlank lines around me go, and blanks after me.\n",
        "\nWhy did the chicken cross the road?\n",
        "\nTo get to the other side.\n",
    };
    int found = 0;
    for (const std::string& quote : imported)
        found += shown.output.find("quote for this logon is, \r\n\e[0;36m" + support::crlf(quote)) !=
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

const std::string too_few =
    "too few for a data file, which needs at least two quotes; nothing written\n";
const std::string not_utf8 =
    "warning: not UTF-8; the bytes that are not became ?, here and later in the file; name its "
    "charset with --from=CHARSET\n";

INSTANTIATE_TEST_SUITE_P(
    Inputs, ImportEdge,
    ::testing::ValuesIn(std::vector<EdgeCase>{
        // The door needs two marks, so one quote makes no data file.
        {"OneEntry", "Only one.\n", {"import", "input"}, "",
         "velmora-quotes: kept 1 of 1 entry: " + too_few, 1},
        {"OneEntryLeftAfterDrops", "Only one.\n%\nPress #.\n", {"import", "input"}, "",
         "input:3: note: entry dropped: it holds a #, which the door takes for a quote's end\n"
         "velmora-quotes: kept 1 of 2 entries, dropped 1: 1 with a # mark; " + too_few,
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
        // ISO-8859-1 read as such, and as the UTF-8 it is not: one warning for the file, at
        // its first line that is not UTF-8, however many follow.
        {"Latin1FromCharset", "Plain\n%\nCaf\xE9\n%\nna\xEFve\n",
         {"import", "--from=ISO-8859-1", "input"}, "#\nPlain\n#\nCaf\x82\n#\nna\x8Bve\n",
         "velmora-quotes: kept 3 of 3 entries, dropped 0\n", 0},
        {"Latin1AsUtf8", "Plain\n%\nCaf\xE9\n%\nna\xEFve\n", {"import", "input"},
         "#\nPlain\n#\nCaf?\n#\nna?ve\n",
         "input:3: " + not_utf8 +
             "velmora-quotes: kept 3 of 3 entries, dropped 0; 2 characters became ?: 2 not UTF-8\n",
         0},
        // A letter without a glyph inside a word leaves the word readable, and the entry stays
        // with its stand-ins counted; a Cyrillic name among Latin letters would show as a word
        // of '?' alone, and an entry of Cyrillic alone only '?'.
        {"LettersWithoutAGlyph",
         "Tolstoy (\u0422\u043E\u043B\u0441\u0442\u043E\u0439)\n%\nA schwa: sof\u0259, \u0259go.\n"
         "%\nJust English.\n%\n\u041C\u0438\u0440!\n",
         {"import", "input"}, "#\nA schwa: sof?, ?go.\n#\nJust English.\n",
         "input:1: note: entry dropped: a word of 7 letters would show only as ?, which no caller "
         "can read\n"
         "input:3: warning: U+0259 has no CP437 glyph and became ?, the first such character in "
         "the file\n"
         "input:7: note: entry dropped: 3 of its 3 letters would show as ?, which no caller can "
         "read\n"
         "velmora-quotes: kept 2 of 4 entries, dropped 2: 1 mostly ?, 1 with a whole word as ?; 2 "
         "characters became ?: 2 with no CP437 glyph\n",
         0},
        // A lost symbol takes no word with it: the star, and the card suits and the house that
        // CP437 has only at control bytes. The letters transliterated are counted apart.
        {"SymbolsWithoutAGlyph",
         "\u2605 Star \u2665\u2302 \u010Clov\u011Bk\n%\n5\u65E5 later\n",
         {"import", "input"}, "#\n? Star ?? Clovek\n#\n5? later\n",
         "input:1: warning: U+2605 has no CP437 glyph and became ?, the first such character in "
         "the file\n"
         "input:1: warning: U+2665 is CP437's 0x03, a control byte that terminals act on instead "
         "of showing, and became ?, the first such character in the file\n"
         "velmora-quotes: kept 2 of 2 entries, dropped 0; 2 characters transliterated; 4 "
         "characters became ?: 2 with no CP437 glyph, 2 with a CP437 glyph only at a control "
         "byte\n",
         0},
        {"CyrillicOnly", "\u0416\u0438\u0437\u043D\u044C.\n%\n\u041C\u0438\u0440.\n",
         {"import", "input"}, "",
         "input:1: note: entry dropped: 5 of its 5 letters would show as ?, which no caller can "
         "read\n"
         "input:3: note: entry dropped: 3 of its 3 letters would show as ?, which no caller can "
         "read\n"
         "velmora-quotes: kept 0 of 2 entries, dropped 2: 2 mostly ?; " + too_few,
         1},
        // The plain style takes taller entries when told, up to the limit and no further.
        {"MaxLinesForThePlainStyle",
         lines_from(1, 20, "l") + "%\n" + lines_from(1, 21, "m") + "%\nshort\n",
         {"import", "--max-lines=20", "input"}, "#\n" + lines_from(1, 20, "l") + "#\nshort\n",
         "input:22: note: entry dropped: it has 21 lines, more than --max-lines=20 allows\n"
         "velmora-quotes: kept 2 of 3 entries, dropped 1: 1 too tall\n",
         0},
        {"MaxLinesMost",
         lines_from(1, 25, std::string(70, 'l')) + "%\n" + lines_from(1, 25, std::string(70, 'm')),
         {"import", "--max-lines=25", "input"},
         "#\n" + lines_from(1, 25, std::string(70, 'l')) + "#\n" +
             lines_from(1, 25, std::string(70, 'm')),
         "velmora-quotes: kept 2 of 2 entries, dropped 0\n", 0},
        // The no-break space would be CP437's 0xFF, which colour shifting runs words over.
        {"UnicodeSpacesAreBlanks",
         "Twenty\u00A0percent\u2009of\u3000nothing\u202F!\n%\nEm\u2003and\u205Fen\u2002\n",
         {"import", "input"}, "#\nTwenty percent of nothing !\n#\nEm and en\n",
         "velmora-quotes: kept 2 of 2 entries, dropped 0\n", 0},
    }),
    support::case_name);

// ---------------------------------------------------------------------------------------------
// The data file from -o

struct OutputCase {
    std::string name;
    std::string input;
    std::vector<std::string> arguments;
    bool old_file;           // a data file with other quotes is there first, mode 0640
    std::string file;        // what the data file holds afterwards; empty: it is not there
    std::string err;
    int exit_code;
};

class ImportOutput : public ::testing::TestWithParam<OutputCase> {};

const std::string old_quotes = "#\nOld one\n#\nOld two\n";

TEST_P(ImportOutput, ReplacesTheFileWholeOrLeavesIt) {
    const OutputCase& row = GetParam();
    DoorDirectory directory;
    directory.write("input", row.input);
    if (row.old_file) {
        directory.write("VELMORA.2", old_quotes);
        ASSERT_EQ(::chmod(directory.file("VELMORA.2").c_str(), 0640), 0);
    }
    const auto run = run_quotes(row.arguments, directory.path());
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, row.err);
    EXPECT_EQ(run.exit_code, row.exit_code);
    // Nothing else is left behind: no temporary file beside it.
    EXPECT_EQ(directory.listing(), row.file.empty() ? "input" : "VELMORA.2 input");
    if (row.file.empty()) return;
    EXPECT_EQ(directory.read("VELMORA.2"), row.file);
    struct stat status {};
    ASSERT_EQ(::stat(directory.file("VELMORA.2").c_str(), &status), 0);
    if (row.old_file) {
        EXPECT_EQ(status.st_mode & 07777, 0640u);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ImportOutput,
    ::testing::ValuesIn(std::vector<OutputCase>{
        {"NewFile", "One\n%\nTwo\n", {"import", "-o", "VELMORA.2", "input"}, false,
         "#\nOne\n#\nTwo\n", "velmora-quotes: kept 2 of 2 entries, dropped 0\n", 0},
        {"ReplacedFileKeepsItsMode", "One\n%\nTwo\n", {"import", "-oVELMORA.2", "input"}, true,
         "#\nOne\n#\nTwo\n", "velmora-quotes: kept 2 of 2 entries, dropped 0\n", 0},
        {"TooFewMakesNoFile", "Only one.\n", {"import", "-o", "VELMORA.2", "input"}, false, "",
         "velmora-quotes: kept 1 of 1 entry: " + too_few, 1},
        {"TooFewLeavesTheOldFile", "Only one.\n", {"import", "-o", "VELMORA.2", "input"}, true,
         old_quotes, "velmora-quotes: kept 1 of 1 entry: " + too_few, 1},
        {"MissingInputLeavesTheOldFile", "One\n%\nTwo\n",
         {"import", "-o", "VELMORA.2", "input", "nowhere"}, true, old_quotes,
         "velmora-quotes: nowhere: No such file or directory\n", 1},
    }),
    support::case_name);

// ---------------------------------------------------------------------------------------------
// A FIFO whose writer is already waiting

struct FifoCase {
    const char* name;
    std::vector<std::string> inputs;  // "fifo" is the FIFO; others regular files of one entry
};

class ImportFromAFifo : public ::testing::TestWithParam<FifoCase> {};

// A writer that opened the FIFO first (its open returns when import's does) must find its reader
// there until it has written everything: an import that let go of the FIFO and opened it again
// would leave it writing to nobody (EPIPE) or itself waiting for ever for a writer that ended.
TEST_P(ImportFromAFifo, EndsWithAllOfTheWritersEntries) {
    const FifoCase& row = GetParam();
    std::string written;
    for (int entry = 0; entry < 6000; ++entry)
        written += "Quote number " + std::to_string(entry) + " of the writer.\n%\n";
    DoorDirectory directory;
    directory.write("whole", written);
    for (const std::string& input : row.inputs)
        if (input != "fifo") directory.write(input, "Another one.\n");
    std::vector<std::string> whole_arguments = {"import", "-o", "EXPECTED"};
    std::vector<std::string> arguments = {"import", "-o", "VELMORA.0"};
    for (const std::string& input : row.inputs) {
        whole_arguments.push_back(input == "fifo" ? "whole" : input);
        arguments.push_back(input);
    }
    const auto expected = run_quotes(whole_arguments, directory.path());
    ASSERT_EQ(expected.exit_code, 0) << expected.err;
    const std::string fifo = directory.file("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // A writer left with no reader gets EPIPE instead of ending this test program.
    struct sigaction ignore {}, previous {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGPIPE, &ignore, &previous);
    constexpr int runs = 20;
    for (int run = 0; run < runs; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        int write_error = 0;
        std::size_t sent = 0;
        std::thread writer([&] {
            const int file = ::open(fifo.c_str(), O_WRONLY);
            if (file < 0) {
                write_error = errno;
                return;
            }
            while (sent < written.size()) {
                const ssize_t count = ::write(file, written.data() + sent, written.size() - sent);
                if (count < 0 && errno == EINTR) continue;
                if (count <= 0) {
                    write_error = errno;
                    break;
                }
                sent += static_cast<std::size_t>(count);
            }
            ::close(file);
        });
        const auto result = run_quotes(arguments, directory.path());
        // A writer still waiting for a reader (the import hung and was killed) is let go.
        const int unblock = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
        writer.join();
        if (unblock >= 0) ::close(unblock);
        EXPECT_EQ(write_error, 0) << std::strerror(write_error);
        EXPECT_EQ(sent, written.size());
        EXPECT_EQ(result.exit_code, 0) << result.err;
        EXPECT_EQ(result.err, expected.err);
        EXPECT_EQ(directory.read("VELMORA.0"), directory.read("EXPECTED"));
        if (testing::Test::HasFailure()) break;
    }
    ::sigaction(SIGPIPE, &previous, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Cases, ImportFromAFifo,
                         ::testing::ValuesIn(std::vector<FifoCase>{
                             {"Alone", {"fifo"}},
                             {"AfterAFile", {"before", "fifo"}},
                             {"BetweenFiles", {"before", "fifo", "after"}},
                         }),
                         support::case_name);

// ---------------------------------------------------------------------------------------------
// Any charset iconv knows, in any blocks

TEST(ImportCharset, Utf16InBlocksOfOneByteAsWhole) {
    const std::u16string text = u"Caf\u00E9\n%\n\u201CNa\u00EFve\u201D \u2014 \u00BD\n";
    std::string bytes = "\xFF\xFE";  // little-endian, as its byte order mark says
    for (char16_t unit : text) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    const auto import = [&](std::size_t block) {
        std::string out;
        quotes::ImportEvents events;
        events.context = &out;
        events.write = [](void* context, const char* data, std::size_t size) {
            static_cast<std::string*>(context)->append(data, size);
        };
        quotes::Importer importer(false, events, "UTF-16");
        EXPECT_TRUE(importer.ready());
        for (std::size_t at = 0; at < bytes.size(); at += block)
            importer.feed(reinterpret_cast<const unsigned char*>(bytes.data()) + at,
                          std::min(block, bytes.size() - at));
        importer.end_file();
        const quotes::ImportCounts counts = importer.finish();
        EXPECT_EQ(counts.undecodable, 0);
        return out;
    };
    // Transliteration follows the character type locale, as velmora-quotes sets it.
    const std::string found_locale = ::setlocale(LC_CTYPE, nullptr);
    ::setlocale(LC_CTYPE, "C.UTF-8");
    const std::string whole = import(bytes.size());
    EXPECT_EQ(whole, "#\nCaf\x82\n#\n\"Na\x8Bve\" -- \xAB\n");
    for (std::size_t block : {1, 3}) EXPECT_EQ(import(block), whole) << "blocks of " << block;
    ::setlocale(LC_CTYPE, found_locale.c_str());
}

// ---------------------------------------------------------------------------------------------
// The command line

struct CommandLineCase {
    std::string name;
    std::vector<std::string> arguments;
    std::string out;  // standard output; the help only starts with it
    std::string err;
    int exit_code;
};

class ImportCommandLine : public ::testing::TestWithParam<CommandLineCase> {};

TEST_P(ImportCommandLine, AnswersOnTheRightStream) {
    const CommandLineCase& row = GetParam();
    DoorDirectory directory;
    directory.write("input", "One\n%\nTwo\n");
    const auto run = run_quotes(row.arguments, directory.path());
    EXPECT_EQ(run.err, row.err);
    EXPECT_EQ(run.exit_code, row.exit_code);
    EXPECT_EQ(directory.listing(), "input");
    if (row.out.rfind("Usage: ", 0) != 0) {
        EXPECT_EQ(run.out, row.out);
        return;
    }
    EXPECT_EQ(run.out.substr(0, row.out.size()), row.out) << run.out;
    // The help fits one screen and names every option.
    int lines = 0;
    for (std::size_t start = 0, end; (end = run.out.find('\n', start)) != std::string::npos;
         start = end + 1, ++lines)
        EXPECT_LE(end - start, 79u) << run.out.substr(start, end - start);
    EXPECT_LE(lines, 23);
    for (const char* option :
         {"-o FILE", "--from=CHARSET", "--rot13", "--max-lines=N", "--help", "--version"})
        EXPECT_NE(run.out.find(option), std::string::npos) << option;
    EXPECT_EQ(run.out.substr(run.out.rfind('\n', run.out.size() - 2) + 1, 12), "Exit status:");
}

const std::string usage = "Usage: velmora-quotes check [--max-lines=N] [DIR]\n";
const std::string version = "velmora-quotes (Velmora) " + std::string(velmora_version) + "\n";
const std::string try_help = "\nTry 'velmora-quotes --help'.\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, ImportCommandLine,
    ::testing::ValuesIn(std::vector<CommandLineCase>{
        {"Help", {"--help"}, usage, "", 0},
        {"HelpAfterImport", {"import", "-h", "input"}, usage, "", 0},
        {"Version", {"--version"}, version, "", 0},
        {"VersionAfterImport", {"import", "--version"}, version, "", 0},
        {"VersionAfterCheck", {"check", "--version"}, version, "", 0},
        {"OutputWithoutName", {"import", "input", "-o"}, "",
         "velmora-quotes: option '-o' needs a value" + try_help, 1},
        {"OutputEmpty", {"import", "-o", "", "input"}, "",
         "velmora-quotes: option '-o' needs a file name" + try_help, 1},
        {"UnknownCharset", {"import", "--from=KLINGON", "-o", "VELMORA.2", "input"}, "",
         "velmora-quotes: iconv knows no charset 'KLINGON' (iconv --list names them)" + try_help,
         1},
    }),
    support::case_name);

}  // namespace
