#include "door/options.hpp"

#include <climits>
#include <cstdlib>
#include <getopt.h>
#include <string_view>

#include "common/command_line.hpp"
#include "common/failure_log.hpp"
#include "common/output.hpp"
#include "common/version.hpp"
#include "platform/console.hpp"

namespace {

constexpr std::string_view help_text =
    "Usage: velmora [OPTION]... CALLER-FILE\n"
    "Greets the caller named in the board's drop file and shows a random quotation.\n"
    "\n"
    "  --utf8           send the glyphs as UTF-8, for a caller's UTF-8 terminal on a\n"
    "                   board that does not translate (default: CP437 bytes)\n"
    "  --idle=SECONDS   the longest wait for a key at a pause; 0 waits for ever\n"
    "                   (default: 300)\n"
    "  --log=FILE       also append each failure to FILE, one dated line each\n"
    "  --telnet=raw     double 0xFF on a DOOR32.SYS socket (default: the board does)\n"
    "  -h, --help, --version  show this help, or the version, and end\n"
    "\n"
    "The caller's name comes from the drop file, by its name (any case):\n"
    "  DOOR32.SYS       line 7, the handle; line 6, the real name, when 7 is empty\n"
    "  DOOR.SYS         line 36, the alias, when present; otherwise line 10\n"
    "  DORINFO*.DEF     lines 7 and 8, first and last name\n"
    "  any other name   line 2 (CHAIN.TXT, or a file of your own)\n"
    "\n"
    "Run it with the door directory as working directory. It holds:\n"
    "  VELMORA.INI      the settings (run ./setup to change them)\n"
    "  VELMORA.0 ...    the quote data files, CP437 text, quotes divided by # marks\n"
    "\n"
    "Failures go to the system log (journalctl -t velmora) and to --log's FILE.\n"
    "Exit status: 0 after a quote, 1 after a failure.\n";

[[noreturn]] void usage_error(std::string_view problem, std::string_view detail = {}) {
    failure_log::fail({"velmora: ", problem, detail, " (see velmora --help)\n"});
}

// SECONDS as a plain decimal number; false for anything else, or for more seconds than a wait
// counted in milliseconds can hold (about 24 days).
bool read_seconds(const char* text, std::int32_t& seconds) {
    if (*text < '0' || *text > '9') return false;
    long value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        value = value * 10 + (*text - '0');
        if (value > INT_MAX / 1000) return false;
    }
    if (*text != '\0') return false;
    seconds = static_cast<std::int32_t>(value);
    return true;
}

}  // namespace

DoorOptions parse_door_options(int argc, char** argv) {
    DoorOptions door_options{false, default_idle_seconds, nullptr,
                             console::default_socket_telnet()};
    enum { utf8 = 1, idle, log_file, telnet, version, help = 'h' };
    static const option long_options[] = {
        {"utf8", no_argument, nullptr, utf8},
        {"idle", required_argument, nullptr, idle},
        {"log", required_argument, nullptr, log_file},
        {"telnet", required_argument, nullptr, telnet},
        {"help", no_argument, nullptr, help},
        {"version", no_argument, nullptr, version},
        {nullptr, 0, nullptr, 0},
    };
    // "+": stop at the caller file, so that what follows it is left alone; ":": no messages
    // from getopt, which would go to standard error.
    opterr = 0;
    for (int choice; (choice = ::getopt_long(argc, argv, "+:h", long_options, nullptr)) != -1;) {
        switch (choice) {
        case utf8:
            door_options.utf8 = true;
            break;
        case idle:
            if (!read_seconds(optarg, door_options.idle_seconds))
                usage_error("--idle needs a whole number of seconds, not ", optarg);
            break;
        case log_file:
            failure_log::also_log_to(optarg);
            break;
        case telnet:
            if (std::string_view(optarg) == "board")
                door_options.socket_telnet = console::SocketTelnet::board;
            else if (std::string_view(optarg) == "raw")
                door_options.socket_telnet = console::SocketTelnet::raw;
            else
                usage_error("--telnet is board or raw, not ", optarg);
            break;
        case help:
            output::print(help_text);
            std::exit(0);
        case version:
            output::print({"velmora (Velmora) ", velmora_version, "\n"});
            std::exit(0);
        case ':':
            usage_error(argv[optind - 1], " needs a value");
        default:
            usage_error("unknown option ", RefusedOption(argv));
        }
    }
    if (optind >= argc) usage_error("no caller file given");
    door_options.caller_file = argv[optind];
    failure_log::identify("velmora", door_options.caller_file);
    return door_options;
}

std::int64_t idle_deadline(std::int32_t idle_seconds) {
    if (idle_seconds == 0) return INT64_MAX;
    return console::monotonic_ms() + std::int64_t{idle_seconds} * 1000;
}

bool wait_for_key_or_idle_limit(std::int32_t idle_seconds) {
    const std::int64_t deadline = idle_deadline(idle_seconds);
    for (;;) {
        if (deadline == INT64_MAX) return console::key_waiting(-1);
        const std::int64_t left = deadline - console::monotonic_ms();
        if (left <= 0) return false;
        if (console::key_waiting(static_cast<int>(left < INT_MAX ? left : INT_MAX))) return true;
    }
}
