// SPDX-License-Identifier: MIT
#pragma once
// Quote data files VELMORA.0 and up: a ring of quotes divided by '#' marks. One random position,
// one window of at most 4096 bytes read from there, and the quote after the first mark in it.

#include <cstddef>
#include <cstdint>

#include "common/data_files.hpp"

namespace door {

// Reads the ring from position on into window (zeroed by the caller): up to window_size bytes,
// then, when the file ended first, from its start behind them. Returns what the first read gave,
// or -1 when it failed.
long fill_window(int file, std::int64_t position, char* window);

// Cuts the quote out of a filled window: from the byte after the first mark to the next mark,
// which becomes NUL. Null when the window holds fewer than two marks.
char* take_quote(char* window);

// Picks one of file_count data files and a quote in it (data_files::file_number and
// data_files::quote_position, from draws of the generator seeded anew for each), read into
// quote_window, which must be all zero (a new Logon's is), or ends the door with a message. The
// quote is a NUL-terminated text inside quote_window.
const char* choose_quote(std::int16_t file_count, char (&quote_window)[data_files::window_size + 1]);

// The number of line feeds in the quote.
std::int16_t count_lines(const char* quote);

}  // namespace door
