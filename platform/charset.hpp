// SPDX-License-Identifier: MIT
#pragma once
// Conversions between character sets, for the import of quote files written in another one.
// One implementation file per platform; where the system has no such conversions (Windows), no
// conversion opens and the import says so.

#include <cstddef>

namespace charset {

// An open conversion; null is none.
using Conversion = void*;

// A conversion from one charset to another, as iconv_open(3) names them (a "//TRANSLIT" on the
// target asks for look-alikes where the target has no such character). Null, with errno, when
// the system knows no such conversion.
Conversion open(const char* to, const char* from);

// Converts as iconv(3) does, with its results and errno; null in and in_left end the input
// (a shift state) or, with null out too, start afresh.
std::size_t convert(Conversion conversion, char** in, std::size_t* in_left, char** out,
                    std::size_t* out_left);

void close(Conversion conversion);

// Why this system has no conversions at all, with what to do instead, as an import tells the
// sysop; null where it has them.
const char* none_here();

}  // namespace charset
