// SPDX-License-Identifier: MIT
#pragma once
// VELMORA.INI on either side of the menu: read at the start, replaced at the end. File work only;
// what the operator sees of it is main's to show.

#include "common/settings.hpp"

// Fills settings from VELMORA.INI. Without one, starts from the shipped settings, counting the
// data files VELMORA.0, VELMORA.1, ... present in a row (1 when there are none). Null when
// settings are filled; otherwise why the file that is there cannot be read.
const char* load_setup_options(DisplayOptions& settings);

// Replaces VELMORA.INI with settings in one step, creating it when there is none. False, with
// errno, when it could not: the old file is then as it was.
bool write_options(const DisplayOptions& settings);
