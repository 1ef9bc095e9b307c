// SPDX-License-Identifier: MIT
#pragma once
// Exact bytes compared, with a failure a reader can follow: where the bytes first differ and a
// window of each side around it, as text.

#include <gtest/gtest.h>
#include <string>
#include <string_view>

namespace support {

// How the printable bytes of a stream are shown: as CP437 glyphs (the door's and setup's
// output), or as UTF-8 that stays as it is (a --utf8 run's).
enum class Charset { cp437, utf8 };

// The bytes as a reader takes them: printable ones as their glyphs; a control byte by its name
// (<CR>, <LF>, <ESC>...); an escape sequence by its name and parameters (<SGR 0;1;30>,
// <CUP 12;8>, <CUB 13>); a byte that shows nothing (0xFF, a stray UTF-8 byte) as <FF>.
std::string readable(std::string_view bytes, Charset charset = Charset::cp437);

// Success when seen is expected byte for byte; otherwise a failure that names the first byte
// where they differ and shows both around it, readable(), with the first difference marked.
// For EXPECT_TRUE(support::same_bytes(expected, seen)).
testing::AssertionResult same_bytes(std::string_view expected, std::string_view seen,
                                    Charset charset = Charset::cp437);

}  // namespace support
