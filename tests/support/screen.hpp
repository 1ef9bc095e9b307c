// SPDX-License-Identifier: MIT
#pragma once
// A real terminal emulator (libvterm) to check what a byte stream shows. It is fed the programs'
// CP437 bytes, turned into UTF-8 first: with UTF-8 off libvterm would take 0x80-0x9F as C1
// controls.

#include <string>
#include <string_view>

struct VTerm;
struct VTermScreen;

namespace support {

// PC colour numbers: 0 black, 1 red, 2 green, 3 yellow, 4 blue, 5 magenta, 6 cyan, 7 white.
// The terminal's default colours count as white on black, as SGR 0 gives on a PC.
namespace colours {
constexpr int black = 0, red = 1, green = 2, yellow = 3, blue = 4, magenta = 5, cyan = 6, white = 7;
}  // namespace colours

struct Cell {
    std::string glyph;  // UTF-8; " " for an empty cell
    int foreground;
    int background;
    bool bold;
};

// Every CP437 byte as the UTF-8 of the glyph it shows; control bytes stay as they are.
std::string cp437_to_utf8(std::string_view bytes);

class Screen {
public:
    explicit Screen(int rows = 25, int columns = 80);
    ~Screen();
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

    void feed(std::string_view cp437_bytes);
    // Bytes that are UTF-8 already, as a program sends them for a UTF-8 terminal.
    void feed_utf8(std::string_view utf8_bytes);

    // Coordinates count from 1, the column first, as on the programs' layouts.
    Cell cell(int column, int row) const;
    // The glyphs of columns first to last of a row.
    std::string text(int row, int first = 1, int last = 0) const;
    // The column and row of the cursor.
    std::pair<int, int> cursor() const;
    // The whole screen, rows numbered, for failure messages.
    std::string dump() const;
    // Where this screen and another differ: each cell whose glyph, colours or boldness differ,
    // and the cursor; empty when they show the same.
    std::string differences(const Screen& other) const;

private:
    VTerm* terminal_;
    VTermScreen* screen_;
    int rows_;
    int columns_;
};

}  // namespace support
