// SPDX-License-Identifier: MIT
#pragma once
// The door's start-up: settings, the caller's name, and the cues that colour the display.

#include "common/settings.hpp"
#include "door/logon.hpp"

// VELMORA.INI's settings, or the door ends with its message.
DisplayOptions load_config();

// Fills caller_name from the caller file at path, from the lines its base name says, or ends the
// door.
void read_caller_file(const char* path, char (&caller_name)[caller_name_size]);

// The cues from the name, the clock and the keyboard.
DisplayCues derive_cues(const char* caller_name);

// Rewrites a name in place: each word capitalised, "Mc" names as McDonald.
void capitalize_name(char* name);
