// velmora-quotes: the door's quote data files, checked before a caller meets their faults, and
// made from fortune(6) files. This file reads the command line and hands over to the command.
//
//   velmora-quotes check [DIR]
//   velmora-quotes import [--rot13] [--from=CHARSET] [-o FILE] FILE...

#include <getopt.h>
#include <initializer_list>
#include <string_view>
#include <unistd.h>

#include "common/failure_log.hpp"
#include "common/version.hpp"
#include "quotes/check.hpp"
#include "quotes/import_run.hpp"
#include "quotes/writer.hpp"

namespace {

constexpr int exit_usage = 2;

// Findings and data files go to standard output, everything said about the run to standard
// error.
quotes::Writer standard_output(STDOUT_FILENO);
quotes::Writer standard_error(STDERR_FILENO);

constexpr std::string_view help_text =
    "Usage: velmora-quotes check [DIR]\n"
    "       velmora-quotes import [--rot13] [--from=CHARSET] [-o FILE] FILE...\n"
    "\n"
    "The quote data files of the Velmora door.\n"
    "\n"
    "  check   check each data file the door picks from, by VELMORA.INI in DIR\n"
    "          (default: the current directory). Findings come one a line, as\n"
    "          FILE:LINE: error: TEXT or FILE:LINE: warning: TEXT, with notes on how\n"
    "          often each quote is shown, then a summary.\n"
    "  import  turn fortune(6) files (entries between lines holding only %) into a\n"
    "          data file: overstrikes removed, tabs expanded, text made CP437, and\n"
    "          entries that would break the door or show mostly ? left out. Standard\n"
    "          error says what was kept and why the rest was dropped; with fewer\n"
    "          than two kept, nothing is written.\n"
    "\n"
    "  -o FILE         write the data file to FILE, whole or not at all (default:\n"
    "                  standard output); a FILE replaced keeps its owner and mode\n"
    "  --from=CHARSET  the files' charset, one iconv --list names (default: UTF-8)\n"
    "  --rot13         decode each entry first, for fortune files kept in rot13\n"
    "  -h, --help      show this help and exit\n"
    "  --version       show the version and exit\n"
    "\n"
    "Exit status: 0 done, 1 errors found or nothing written, 2 a wrong command line.\n";

// One line naming what is wrong with the command line, then exit status 2.
[[noreturn]] void usage_error(std::initializer_list<std::string_view> problem) {
    standard_error.put("velmora-quotes: ");
    for (std::string_view piece : problem) standard_error.put(piece);
    standard_error.put("; try 'velmora-quotes --help'\n").flush();
    _exit(exit_usage);
}

struct ImportOptions {
    bool rot13 = false;
    const char* from = nullptr;    // the input's charset; null: UTF-8
    const char* output = nullptr;  // the data file; null: standard output
};

// Parses the options before the command (first_operand_ends: the command ends them) or of a
// command (import: those of import too); returns with optind at the first operand.
void parse_options(int argc, char** argv, const option* long_options, ImportOptions* import,
                   bool first_operand_ends = false) {
    optind = 0;
    opterr = 0;
    const char* short_options = first_operand_ends ? "+:h" : import ? ":ho:" : ":h";
    for (;;) {
        const int found = getopt_long(argc, argv, short_options, long_options, nullptr);
        switch (found) {
        case -1:
            return;
        case 'h':
            standard_output.put(help_text).flush();
            _exit(0);
        case 'V':
            standard_output.put("velmora-quotes (Velmora) ").put(velmora_version).put('\n');
            standard_output.flush();
            _exit(0);
        case 'r':
            import->rot13 = true;
            continue;
        case 'f':
            import->from = optarg;
            continue;
        case 'o':
            import->output = optarg;
            continue;
        case ':':
            usage_error({"option '", argv[optind - 1], "' needs ",
                         optopt == 'f' ? "a charset" : "a file name"});
        default:
            usage_error({"unknown option '", argv[optind - 1], "'"});
        }
    }
}

int run_check(int argc, char** argv) {
    static const option long_options[] = {
        {"help", no_argument, nullptr, 'h'}, {"version", no_argument, nullptr, 'V'}, {}};
    parse_options(argc, argv, long_options, nullptr);
    if (argc - optind > 1)
        usage_error({"check takes one directory, and '", argv[optind + 1], "' is a second"});
    return quotes::check_directory(optind < argc ? argv[optind] : nullptr, standard_output);
}

int run_import(int argc, char** argv) {
    static const option long_options[] = {{"help", no_argument, nullptr, 'h'},
                                          {"version", no_argument, nullptr, 'V'},
                                          {"rot13", no_argument, nullptr, 'r'},
                                          {"from", required_argument, nullptr, 'f'},
                                          {}};
    ImportOptions options;
    parse_options(argc, argv, long_options, &options);
    if (options.from && *options.from == '\0') usage_error({"--from= names no charset"});
    if (options.output && *options.output == '\0') usage_error({"-o names no file"});
    if (optind == argc) usage_error({"import needs at least one fortune file"});
    if (options.from && !quotes::iconv_knows(options.from))
        usage_error({"iconv knows no charset '", options.from, "' (iconv --list names them)"});
    quotes::ImportRequest request;
    request.rot13 = options.rot13;
    request.from = options.from;
    request.output = options.output;
    request.inputs = argv + optind;
    request.input_count = argc - optind;
    return quotes::import_fortunes(request, standard_output, standard_error);
}

}  // namespace

int main(int argc, char** argv) {
    failure_log::identify("velmora-quotes", nullptr, failure_log::Shown::standard_error);
    static const option long_options[] = {
        {"help", no_argument, nullptr, 'h'}, {"version", no_argument, nullptr, 'V'}, {}};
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
