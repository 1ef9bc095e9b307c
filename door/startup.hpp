// SPDX-License-Identifier: MIT
#pragma once
// The door's start-up: settings, the caller's name, and the cues that colour the display.

#include "common/settings.hpp"
#include "door/bbsdev_drop.hpp"
#include "door/caller.hpp"
#include "door/logon.hpp"
#include "platform/console.hpp"

namespace door {

// VELMORA.INI's settings, or the door ends with its message.
DisplayOptions load_config();

// The caller file, read once at start-up, before the settings: what it says of the caller, or
// why it could not be read or was refused, which take_caller_name reports once the settings are
// in.
struct CallerFile {
    const char* path;
    int failure;       // 0, or File::failure of the open (-1 or files::not_regular)
    int saved_errno;   // why, when failure is -1
    bbsdev_drop::Refusal refusal;  // why it is refused, when its reason is not empty
    Caller caller;     // what it says; all zero, as a board that says nothing, unless taken
};
// A BBSDEV.DRP is read as one when the environment named it (bbsdev), when its base name is
// BBSDEV.DRP in any case, or when its first two lines are a BBSDEV.DRP's; every other file as
// its base name says.
CallerFile read_caller_file(const char* path, bool bbsdev);

// Makes the caller's line the socket the caller file names, with telnet as the sysop says; any
// other caller leaves the line on standard input and output. A socket that must be one and is
// none refuses the file; one that may be one and is none is logged.
void attach_caller_line(CallerFile& caller_file, console::SocketTelnet telnet);

// Makes the caller's line a connection to port on this machine (--port), with telnet as the
// sysop says, or ends the door with why it could not connect.
void connect_caller_line(std::uint16_t port, console::SocketTelnet telnet);

// Ends every wait for a key, and the line's writes, at the caller's time of logoff, whatever
// the idle limit.
void end_waits_at_logoff(const Caller& caller);

// Fills caller_name from what the caller file held, or ends the door with why it could not be
// read.
void take_caller_name(const CallerFile& caller_file, char (&caller_name)[caller_name_size]);

// The cues from the name, the clock and the keyboard.
DisplayCues derive_cues(const char* caller_name);

// Rewrites a name in place: each word capitalised, "Mc" names as McDonald.
void capitalize_name(char* name);

}  // namespace door
