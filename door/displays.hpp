#pragma once
// The two display styles. Each ends the door with exit code 0 and never returns.

#include "door/logon.hpp"

// A random banner, the heading with the caller's name and the quote, flowing like text.
[[noreturn]] void show_plain(const Logon& logon);

// Everything after the banner: heading, quote, time and date, key prompt, then the end.
[[noreturn]] void print_quote_block(const Logon& logon);

// The boxed full-screen layout around the quote, with an optional pause before it.
[[noreturn]] void show_fancy(const Logon& logon);
