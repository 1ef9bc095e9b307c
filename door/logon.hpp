// SPDX-License-Identifier: MIT
#pragma once
// One logon: everything the displays read, built once by main and handed down by const
// reference.

#include <cstddef>
#include <cstdint>

#include "common/settings.hpp"
#include "common/data_files.hpp"
#include "door/arguments.hpp"
#include "door/caller.hpp"

namespace door {

// Three cues, set once at start-up from the name, the clock and the keyboard.
struct DisplayCues {
    bool short_name;       // caller_name has at most 5 characters: quote colour scheme
    bool odd_hour;         // the local hour is odd: heading colour
    bool scroll_lock_off;  // Scroll Lock is off: wording of the pause line
};

// The caller's name: at most longest_name bytes and the NUL.
inline constexpr std::size_t caller_name_size = longest_name + 1;

struct Logon {
    Logon() = default;
    // The quote points into this logon's own window.
    Logon(const Logon&) = delete;
    Logon& operator=(const Logon&) = delete;

    Arguments arguments{};                 // the command line
    DisplayOptions settings{};             // VELMORA.INI
    char caller_name[caller_name_size]{};  // from the caller file, capitalised
    DisplayCues cues{};
    Terminal terminal{};                   // from the caller file and the command line
    // The bytes read from the data file; the last byte stays zero and ends every search in it.
    char quote_window[data_files::window_size + 1]{};
    // The chosen quote, NUL-terminated inside quote_window.
    const char* quote = "";
    // count_lines(quote): where the fancy layout's rows fall.
    std::int16_t line_feeds = 0;
};

}  // namespace door
