// SPDX-License-Identifier: MIT
#pragma once
// The two display styles. Each returns once its last byte is printed; the door then ends with
// exit code 0.

#include "door/logon.hpp"

namespace door {

// How a display's run ended.
enum class DisplayEnd {
    finished,    // a key, the caller's going, or no wait at all
    idle_limit,  // its last wait for a key gave up at the idle limit: nobody is at the keyboard
};

// A random banner, the heading with the caller's name and the quote, flowing like text.
DisplayEnd show_plain(const Logon& logon);

// Everything after the banner: heading, quote, time and date, key prompt, then the end.
DisplayEnd print_quote_block(const Logon& logon);

// The boxed full-screen layout around the quote, with an optional pause before it.
DisplayEnd show_fancy(const Logon& logon);

}  // namespace door
