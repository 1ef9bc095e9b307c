#pragma once
// The settings as setup holds them, and VELMORA.INI on either side of the menu.

#include "common/config.hpp"

// The seven settings for the whole run: read at the start, changed by the menu, saved at the end.
extern DisplayOptions setup_options;

// Reads VELMORA.INI into setup_options, or prints "Can't open" and ends with status 1.
void load_setup_options();

// Replaces VELMORA.INI with setup_options and reports on the status line; on any failure the old
// file stays as it was, "FATAL ERROR!" is shown and the program ends with status 1.
void save_options();
