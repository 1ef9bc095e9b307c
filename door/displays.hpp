// SPDX-License-Identifier: MIT
#pragma once
// The displays: the two styles of the fancy setting, laid out for an ANSI terminal of 80
// columns, and the text screen for a terminal without ANSI. Each returns once its last byte is
// printed; the door then ends with exit code 0.

#include "door/logon.hpp"

namespace door {

// How a display's run ended.
enum class DisplayEnd {
    finished,    // a key, the caller's going, or no wait at all
    idle_limit,  // its last wait for a key gave up at the idle limit: nobody is at the keyboard
};

// The columns the ANSI screens are laid out for.
inline constexpr std::int16_t screen_columns = 80;

// The display that fits the caller's terminal (logon.terminal, --text, a console that shows no
// ANSI): the text screen, or the style that the fancy setting chooses, with a row end of its own
// after column 80 on a wider terminal.
DisplayEnd show_quote(const Logon& logon);

// The same content as plain lines of ASCII, each fitting the caller's width, for either setting
// of fancy.
DisplayEnd show_text(const Logon& logon);

// A random banner, the heading with the caller's name and the quote, flowing like text.
DisplayEnd show_plain(const Logon& logon);

// Everything after the banner: heading, quote, time and date, key prompt, then the end.
DisplayEnd print_quote_block(const Logon& logon);

// The boxed full-screen layout around the quote, with an optional pause before it.
DisplayEnd show_fancy(const Logon& logon);

}  // namespace door
