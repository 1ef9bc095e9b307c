// SPDX-License-Identifier: MIT
#pragma once
// The door's start-up: settings, the caller's name, and the cues that colour the display.

#include "common/settings.hpp"
#include "door/drop_file.hpp"
#include "door/logon.hpp"
#include "platform/console.hpp"

namespace door {

// VELMORA.INI's settings, or the door ends with its message.
DisplayOptions load_config();

// The caller file, read once at start-up, before the settings: the lines its base name says, or
// why it could not be read, which take_caller_name reports once the settings are in.
struct CallerFile {
    const char* path;
    drop_file::DropFileLines lines;
    int failure;       // 0, or File::failure of the open (-1 or files::not_regular)
    int saved_errno;   // why, when failure is -1
};
CallerFile read_caller_file(const char* path);

// Makes the caller's line the socket a DOOR32.SYS names, with telnet as the sysop says; any
// other caller file leaves the caller on standard input and output.
void attach_caller_line(const CallerFile& caller_file, console::SocketTelnet telnet);

// Fills caller_name from what the caller file held, or ends the door with why it could not be
// read.
void take_caller_name(const CallerFile& caller_file, char (&caller_name)[caller_name_size]);

// The cues from the name, the clock and the keyboard.
DisplayCues derive_cues(const char* caller_name);

// Rewrites a name in place: each word capitalised, "Mc" names as McDonald.
void capitalize_name(char* name);

}  // namespace door
