// SPDX-License-Identifier: MIT
#pragma once
// The setup screen: the static page, the status line, the value cells and the key loop.

#include <cstdint>
#include <string_view>

#include "common/settings.hpp"

// Clears the screen and draws the title box, the framed table, its shadow and the status bar.
void draw_setup_screen();

// Paints the items and the values of settings, and changes them key by key until the quit key or
// the end of input; the save is the caller's.
void run_setup_menu(DisplayOptions& settings);

// Replaces the status line (row 22) with text, bold white on blue; the colours stay set.
void show_status(std::string_view text);

// Paints one TRUE/FALSE cell at (column, row).
void show_bool(std::int16_t column, std::int16_t row, bool value);
