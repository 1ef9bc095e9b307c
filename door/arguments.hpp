// SPDX-License-Identifier: MIT
#pragma once
// The door's command line: velmora [OPTION]... CALLER-FILE, where the environment's BBSDEV_DRP
// may stand for CALLER-FILE.

#include <cstdint>

#include "platform/console.hpp"

namespace door {

struct Arguments {
    // Every byte from 0x80 up leaves as the UTF-8 of its CP437 glyph.
    bool utf8;
    // The longest wait for a key, at the pause line and at the key prompt; 0 waits for ever.
    std::int32_t idle_seconds;
    // The board's drop file; null when the command line names none.
    const char* caller_file;
    // Who doubles 0xFF on the way to a DOOR32.SYS socket.
    console::SocketTelnet socket_telnet;
    // Whether caller_file came from the environment's BBSDEV_DRP, as a BBSDEV.DRP.
    bool caller_file_is_bbsdev;
    // The port on this machine the door connects to for its caller (--port); 0 for none.
    std::uint16_t port;
    // The text screen whatever the caller file says (--text): plain ASCII lines, no ANSI.
    bool text;
};

inline constexpr std::int32_t default_idle_seconds = 300;

// Reads the command line. Options come first, "--" ends them, and everything after the caller
// file is ignored. Without a caller file on the command line, the BBSDEV.DRP that the
// environment's BBSDEV_DRP names is the caller file. --log=FILE takes effect at once, so that
// every failure from then on reaches FILE too. -h, --help and --version print on standard output and end the door with 0; a wrong
// line or a missing caller file is refused as common/command_line refuses it, with exit code 1.
Arguments parse_arguments(int argc, char** argv);

}  // namespace door
