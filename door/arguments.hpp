// SPDX-License-Identifier: MIT
#pragma once
// The door's command line: velmora [OPTION]... CALLER-FILE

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
};

inline constexpr std::int32_t default_idle_seconds = 300;

// Reads the command line. Options come first, "--" ends them, and everything after the caller
// file is ignored. --log=FILE takes effect at once, so that every failure from then on reaches
// FILE too. -h, --help and --version print on standard output and end the door with 0; a wrong
// line or a missing caller file is refused as common/command_line refuses it, with exit code 1.
Arguments parse_arguments(int argc, char** argv);

}  // namespace door
