// SPDX-License-Identifier: MIT
#include "door/arguments.hpp"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string_view>

#include "common/command_line.hpp"
#include "common/failure_log.hpp"
#include "platform/console.hpp"
#include "platform/system_log.hpp"
#include "text/decimal.hpp"

namespace door {
namespace {

// The help, written once: the facts that differ between platforms (which --telnet is the
// default, where failures are logged, how setup is run) come from the platform and the build.
// Made only for a run that asks for it.
std::string_view help() {
    static char text[2048];
    std::size_t size = 0;
    const auto add = [&](std::string_view piece) {
        const std::size_t count = std::min(piece.size(), sizeof text - size);
        std::memcpy(text + size, piece.data(), count);
        size += count;
    };
    add("Usage: velmora [OPTION]... CALLER-FILE\n"
        "Greets the caller named in the board's drop file and shows a random quotation.\n"
        "\n"
        "  --utf8           send glyphs as UTF-8, for a UTF-8 terminal (default: CP437)\n"
        "  --text           plain lines of ASCII, no ANSI: for a terminal without it\n"
        "  --idle=SECONDS   the longest wait for a key; 0 waits for ever (default: 300)\n"
        "  --log=FILE       also append each failure to FILE, one dated line each\n");
    add(console::default_socket_telnet() == console::SocketTelnet::board
            ? "  --telnet=raw     double 0xFF on a DOOR32.SYS socket (default: the board does)\n"
            : "  --telnet=board   the board doubles 0xFF on a DOOR32.SYS socket (default: raw)\n");
    add("  --port=PORT      the caller's line: a connection to PORT on this machine\n"
        "  -h, --help       show this help and exit (--version: the version)\n"
        "\n"
        "The caller's name comes from the drop file, by its name (any case), and so do\n"
        "ANSI, width and time left, where the format states them (see velmora(6)):\n"
        "  DOOR32.SYS       line 7, the handle; line 6, the real name, when 7 is empty\n"
        "  DOOR.SYS         line 36, the alias, when present; otherwise line 10\n"
        "  DORINFO*.DEF     lines 7 and 8, first and last name\n"
        "  BBSDEV.DRP       line 4; it sets line and encoding too ($BBSDEV_DRP names it)\n"
        "  any other name   line 2 (CHAIN.TXT, or a file of your own)\n"
        "Run it with the door directory as working directory. It holds:\n"
        "  VELMORA.INI      the settings (run " VELMORA_SETUP_RUN " to change them)\n"
        "  VELMORA.0 ...    the quote data files, CP437 text, quotes divided by # marks\n"
        "Failures go to ");
    const system_log::Place place = system_log::where_recorded();
    add(place.before);
    if (place.names_program) add("velmora");
    add(place.after);
    add(" and to --log's FILE.\n"
        "Exit status: 0 after a quote, 1 after a failure or a wrong command line.\n");
    return {text, size};
}

constexpr command_line::Program velmora = {"velmora", {}, help};

// SECONDS as a plain decimal number; false for anything else, or for more seconds than a wait
// counted in milliseconds can hold (about 24 days).
bool read_seconds(const char* text, std::int32_t& seconds) {
    long value;
    if (!text::read_decimal(text, INT_MAX / 1000, value)) return false;
    seconds = static_cast<std::int32_t>(value);
    return true;
}

// PORT as a plain decimal number from 1 to 65535; false for anything else.
bool read_port(const char* text, std::uint16_t& port) {
    long value;
    if (!text::read_decimal(text, 65535, value) || value == 0) return false;
    port = static_cast<std::uint16_t>(value);
    return true;
}

// The caller file the command line names, or else the BBSDEV.DRP the environment names.
void take_caller_file(std::span<char*> operands, Arguments& arguments) {
    const char* const named_bbsdev = std::getenv("BBSDEV_DRP");
    if (operands.empty() && named_bbsdev != nullptr && *named_bbsdev != '\0') {
        arguments.caller_file = named_bbsdev;
        arguments.caller_file_is_bbsdev = true;
        return;
    }
    if (operands.empty()) command_line::refuse(velmora, {"no caller file given"});
    arguments.caller_file = operands.front();
}

}  // namespace

Arguments parse_arguments(int argc, char** argv) {
    Arguments arguments{false, default_idle_seconds, nullptr, console::default_socket_telnet(),
                        false, 0, false};
    bool telnet_given = false;
    enum { utf8 = 1, idle, log_file, telnet, port, text_screen };
    using command_line::Takes;
    static constexpr command_line::Option options[] = {
        {utf8, "utf8", '\0', Takes::nothing},
        {idle, "idle", '\0', Takes::value},
        {log_file, "log", '\0', Takes::file_name},
        {telnet, "telnet", '\0', Takes::value},
        {port, "port", '\0', Takes::value},
        {text_screen, "text", '\0', Takes::nothing},
    };
    // The caller file ends the options, so that what follows it is left alone.
    command_line::Parser line(velmora, argc, argv, options, command_line::Operands::end_options);
    while (const int option = line.next()) {
        switch (option) {
        case utf8:
            arguments.utf8 = true;
            break;
        case idle:
            if (!read_seconds(line.value(), arguments.idle_seconds))
                command_line::refuse(velmora, {"option '--idle' needs a whole number of seconds, "
                                               "not '", line.value(), "'"});
            break;
        case log_file:
            failure_log::also_log_to(line.value());
            break;
        case telnet:
            if (std::string_view(line.value()) == "board")
                arguments.socket_telnet = console::SocketTelnet::board;
            else if (std::string_view(line.value()) == "raw")
                arguments.socket_telnet = console::SocketTelnet::raw;
            else
                command_line::refuse(velmora, {"option '--telnet' is board or raw, not '",
                                               line.value(), "'"});
            telnet_given = true;
            break;
        case text_screen:
            arguments.text = true;
            break;
        case port:
            if (!read_port(line.value(), arguments.port))
                command_line::refuse(velmora, {"option '--port' needs a port from 1 to 65535, "
                                               "not '", line.value(), "'"});
            break;
        }
    }
    // A board that connects the door back has done the telnet work on its side.
    if (arguments.port != 0 && !telnet_given)
        arguments.socket_telnet = console::SocketTelnet::board;
    take_caller_file(line.operands(), arguments);
    failure_log::identify("velmora", arguments.caller_file);
    return arguments;
}

}  // namespace door
