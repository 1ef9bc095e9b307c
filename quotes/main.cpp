// velmora-quotes: the door's quote data files, checked before a caller meets their faults, and
// made from fortune(6) files.
//
//   velmora-quotes check [DIR]
//   velmora-quotes import [--rot13] FILE... > VELMORA.n

#include <cerrno>
#include <clocale>
#include <cstring>
#include <fcntl.h>
#include <getopt.h>
#include <initializer_list>
#include <string_view>
#include <unistd.h>

#include "quotes/check.hpp"
#include "quotes/import.hpp"
#include "quotes/writer.hpp"

namespace {

constexpr int exit_usage = 2;

// Findings and data files go to standard output, everything said about the run to standard
// error.
quotes::Writer standard_output(STDOUT_FILENO);
quotes::Writer standard_error(STDERR_FILENO);

constexpr std::string_view help_text =
    "Usage: velmora-quotes check [DIR]\n"
    "       velmora-quotes import [--rot13] FILE... > VELMORA.n\n"
    "\n"
    "The quote data files of the Velmora door.\n"
    "\n"
    "  check    read VELMORA.INI in DIR (default: the current directory) and check each\n"
    "           data file the door picks from. Findings come one a line, as\n"
    "           FILE:LINE: error: TEXT or FILE:LINE: warning: TEXT, with notes on how often\n"
    "           each quote is shown, then a summary line. Exit status 0 without errors,\n"
    "           1 with errors.\n"
    "  import   turn fortune(6) files (entries between lines holding only %) into a data\n"
    "           file on standard output: overstrikes removed, tabs expanded, UTF-8 made\n"
    "           CP437, and entries that would break the door left out. Standard error\n"
    "           says what was kept and why the rest was dropped.\n"
    "\n"
    "  --rot13  decode each entry first, as the offensive fortune files need\n"
    "  --help   show this help and exit\n"
    "\n"
    "Exit status 2 means the command line was wrong.\n";

// One line naming what is wrong with the command line, then exit status 2.
[[noreturn]] void usage_error(std::initializer_list<std::string_view> problem) {
    standard_error.put("velmora-quotes: ");
    for (std::string_view piece : problem) standard_error.put(piece);
    standard_error.put("; try 'velmora-quotes --help'\n").flush();
    _exit(exit_usage);
}

// Parses the options before the command (first_operand_ends: the command ends them) or of a
// command; returns with optind at the first operand.
void parse_options(int argc, char** argv, const option* long_options, bool* rot13,
                   bool first_operand_ends = false) {
    optind = 0;
    opterr = 0;
    for (;;) {
        const int found =
            getopt_long(argc, argv, first_operand_ends ? "+h" : "h", long_options, nullptr);
        if (found == -1) return;
        if (found == 'h') {
            standard_output.put(help_text).flush();
            _exit(0);
        }
        if (found == 'r' && rot13) {
            *rot13 = true;
            continue;
        }
        usage_error({"unknown option '", argv[optind - 1], "'"});
    }
}

int run_check(int argc, char** argv) {
    static const option long_options[] = {{"help", no_argument, nullptr, 'h'}, {}};
    parse_options(argc, argv, long_options, nullptr);
    if (argc - optind > 1) usage_error({"check takes one directory, and '", argv[optind + 1], "' is a second"});
    return quotes::check_directory(optind < argc ? argv[optind] : nullptr, standard_output);
}

// ---------------------------------------------------------------------------------------------
// import

constexpr std::string_view drop_words[quotes::drop_reasons] = {
    "with a # mark", "with control bytes", "too wide", "too tall"};

// The input file being read, for the notes about dropped entries.
const char* input_name = "";

void write_data(void*, const char* bytes, std::size_t size) {
    standard_output.put(std::string_view(bytes, size));
}

void note_dropped(void*, std::int64_t line, quotes::DropReason reason, std::int64_t value) {
    standard_error.put(input_name).put(':').number(line).put(": note: entry dropped: ");
    switch (reason) {
    case quotes::DropReason::mark:
        standard_error.put("it holds a #, which the door takes for a quote's end\n");
        break;
    case quotes::DropReason::control:
        standard_error.put("it holds control bytes\n");
        break;
    case quotes::DropReason::wide:
        standard_error.put("a line is ").number(value).put(" columns wide; at most ");
        standard_error.number(quotes::max_columns).put(" fit\n");
        break;
    case quotes::DropReason::tall:
        standard_error.put("it has ").number(value).put(" lines; at most ");
        standard_error.number(quotes::max_entry_lines);
        standard_error.put(" fit the fancy display with the time panel and the key prompt\n");
        break;
    }
}

int open_input(const char* name) {
    return std::string_view(name) == "-" ? STDIN_FILENO : ::open(name, O_RDONLY | O_CLOEXEC);
}

[[noreturn]] void fail(std::string_view what, std::string_view why) {
    standard_output.flush();
    standard_error.put("velmora-quotes: ").put(what).put(": ").put(why).put('\n').flush();
    _exit(1);
}

int run_import(int argc, char** argv) {
    static const option long_options[] = {
        {"help", no_argument, nullptr, 'h'}, {"rot13", no_argument, nullptr, 'r'}, {}};
    bool rot13 = false;
    parse_options(argc, argv, long_options, &rot13);
    if (optind == argc) usage_error({"import needs at least one fortune file"});

    // Every input is there before anything is written.
    for (int index = optind; index < argc; ++index) {
        const int file = open_input(argv[index]);
        if (file < 0) fail(argv[index], std::strerror(errno));
        if (file != STDIN_FILENO) ::close(file);
    }

    // Transliteration follows the character type locale; this one is always there.
    std::setlocale(LC_CTYPE, "C.UTF-8");
    quotes::Importer importer(rot13, {nullptr, write_data, note_dropped});
    if (!importer.ready()) fail("UTF-8 to CP437", std::strerror(errno));
    static unsigned char block[1 << 16];
    for (int index = optind; index < argc; ++index) {
        input_name = argv[index];
        const int file = open_input(input_name);
        if (file < 0) fail(input_name, std::strerror(errno));
        for (;;) {
            const ssize_t count = ::read(file, block, sizeof block);
            if (count < 0 && errno == EINTR) continue;
            if (count < 0) fail(input_name, std::strerror(errno));
            if (count == 0) break;
            importer.feed(block, static_cast<std::size_t>(count));
        }
        importer.end_file();
        if (file != STDIN_FILENO) ::close(file);
    }
    const quotes::ImportCounts counts = importer.finish();
    if (!standard_output.flush()) fail("standard output", std::strerror(standard_output.error()));

    std::int64_t dropped = 0;
    for (std::int64_t count : counts.dropped) dropped += count;
    standard_error.put("velmora-quotes: kept ").number(counts.kept).put(" of ");
    standard_error.number(counts.entries).put(counts.entries == 1 ? " entry" : " entries");
    standard_error.put(", dropped ").number(dropped);
    const char* separator = ": ";
    for (int reason = 0; reason < quotes::drop_reasons; ++reason) {
        if (counts.dropped[reason] == 0) continue;
        standard_error.put(separator).number(counts.dropped[reason]).put(' ');
        standard_error.put(drop_words[reason]);
        separator = ", ";
    }
    standard_error.put('\n');
    if (counts.kept < 2) {
        standard_error.put("velmora-quotes: nothing written; the door needs at least two "
                           "quotes in a data file\n");
        standard_error.flush();
        return 1;
    }
    standard_error.flush();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    static const option long_options[] = {{"help", no_argument, nullptr, 'h'}, {}};
    parse_options(argc, argv, long_options, nullptr, true);
    if (optind == argc) usage_error({"no command given; the commands are check and import"});
    const std::string_view command = argv[optind];
    // Each command parses its own options, from its name on.
    argc -= optind;
    argv += optind;
    if (command == "check") return run_check(argc, argv);
    if (command == "import") return run_import(argc, argv);
    usage_error({"unknown command '", command, "'"});
}
