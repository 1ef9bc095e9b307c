#include "setup/command_line.hpp"

#include <cstdlib>
#include <getopt.h>
#include <initializer_list>
#include <string_view>
#include <unistd.h>

#include "common/command_line.hpp"
#include "common/failure_log.hpp"
#include "common/version.hpp"
#include "platform/io.hpp"

namespace {

constexpr std::string_view help_text =
    "Usage: setup [OPTION]...\n"
    "Edits the settings of the Velmora door in VELMORA.INI, in the current\n"
    "directory, on a full-screen menu: keys 1 to 6 turn a setting on or off, 7 takes\n"
    "the number of quote data files, Q saves and ends. Ctrl-C ends without saving.\n"
    "\n"
    "  --log=FILE   also append each failure, as one dated line, to FILE\n"
    "  -h, --help   show this help and exit\n"
    "  --version    show the version and exit\n"
    "\n"
    "Without a VELMORA.INI, setup starts from the shipped settings, counting the\n"
    "data files VELMORA.0, VELMORA.1, ... present in a row; Q then creates the file.\n"
    "Failures also go to the system log (journalctl -t velmora-setup).\n"
    "\n"
    "Exit status: 0 after saving, 1 when VELMORA.INI cannot be read or written.\n";

// Help and version are plain text for the operator's terminal or a pager, not screen bytes.
[[noreturn]] void answer(std::initializer_list<std::string_view> text) {
    for (std::string_view piece : text) io::write_all(STDOUT_FILENO, piece);
    std::exit(0);
}

[[noreturn]] void usage_error(std::string_view problem, std::string_view detail = {}) {
    failure_log::fail({"setup: ", problem, detail, " (see setup --help)\n"});
}

}  // namespace

void parse_setup_command_line(int argc, char** argv) {
    // Values of their own for the long options, none a letter, so that a long option given a
    // value it does not take is named by its word rather than a letter.
    enum { log = 1, help, version };
    static const option long_options[] = {
        {"log", required_argument, nullptr, log},
        {"help", no_argument, nullptr, help},
        {"version", no_argument, nullptr, version},
        {nullptr, 0, nullptr, 0},
    };
    // Nothing from getopt itself: the line it would print is not ours.
    opterr = 0;
    for (int choice; (choice = ::getopt_long(argc, argv, ":h", long_options, nullptr)) != -1;) {
        switch (choice) {
        case log:
            failure_log::also_log_to(optarg);
            break;
        case 'h':
        case help:
            answer({help_text});
        case version:
            answer({"setup (Velmora) ", velmora_version, "\n"});
        case ':':
            usage_error(argv[optind - 1], " needs a value");
        default:
            usage_error("unknown option ", RefusedOption(argv));
        }
    }
}
