// SPDX-License-Identifier: MIT
#include "tests/support/screen.hpp"

#include <vterm.h>

#include "common/cp437.hpp"

namespace support {

namespace {

std::string utf8_of(uint32_t glyph) {
    std::string text;
    if (glyph < 0x80) {
        text += static_cast<char>(glyph);
    } else if (glyph < 0x800) {
        text += static_cast<char>(0xC0 | (glyph >> 6));
        text += static_cast<char>(0x80 | (glyph & 0x3F));
    } else {
        text += static_cast<char>(0xE0 | (glyph >> 12));
        text += static_cast<char>(0x80 | ((glyph >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (glyph & 0x3F));
    }
    return text;
}

int colour_number(const VTermColor& colour, int default_number) {
    if (VTERM_COLOR_IS_DEFAULT_FG(&colour) || VTERM_COLOR_IS_DEFAULT_BG(&colour))
        return default_number;
    if (VTERM_COLOR_IS_INDEXED(&colour)) return colour.indexed.idx;
    return -1;
}

}  // namespace

std::string cp437_to_utf8(std::string_view bytes) {
    std::string text;
    for (unsigned char byte : bytes) text += utf8_of(cp437::glyph_of(byte));
    return text;
}

Screen::Screen(int rows, int columns)
    : terminal_(vterm_new(rows, columns)), rows_(rows), columns_(columns) {
    vterm_set_utf8(terminal_, 1);
    screen_ = vterm_obtain_screen(terminal_);
    vterm_screen_reset(screen_, 1);
}

Screen::~Screen() { vterm_free(terminal_); }

void Screen::feed(std::string_view cp437_bytes) {
    const std::string text = cp437_to_utf8(cp437_bytes);
    vterm_input_write(terminal_, text.data(), text.size());
}

void Screen::feed_utf8(std::string_view utf8_bytes) {
    vterm_input_write(terminal_, utf8_bytes.data(), utf8_bytes.size());
}

Cell Screen::cell(int column, int row) const {
    VTermScreenCell raw{};
    vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &raw);
    Cell cell;
    cell.glyph = raw.chars[0] ? utf8_of(raw.chars[0]) : " ";
    cell.foreground = colour_number(raw.fg, 7);
    cell.background = colour_number(raw.bg, 0);
    cell.bold = raw.attrs.bold;
    return cell;
}

std::string Screen::text(int row, int first, int last) const {
    if (last == 0) last = columns_;
    std::string text;
    for (int column = first; column <= last; ++column) text += cell(column, row).glyph;
    return text;
}

std::pair<int, int> Screen::cursor() const {
    VTermPos position;
    vterm_state_get_cursorpos(vterm_obtain_state(terminal_), &position);
    return {position.col + 1, position.row + 1};
}

std::string Screen::dump() const {
    std::string picture;
    for (int row = 1; row <= rows_; ++row) {
        std::string line = text(row);
        while (!line.empty() && line.back() == ' ') line.pop_back();
        if (row < 10) picture += ' ';
        picture.append(std::to_string(row)).append("|").append(line).append("\n");
    }
    const auto [column, row] = cursor();
    picture += "cursor at column " + std::to_string(column) + ", row " + std::to_string(row) + "\n";
    return picture;
}

std::string Screen::differences(const Screen& other) const {
    auto describe = [](const Cell& cell) {
        return "\"" + cell.glyph + "\" " + std::to_string(cell.foreground) + " on " +
               std::to_string(cell.background) + (cell.bold ? " bold" : "");
    };
    std::string found;
    for (int row = 1; row <= rows_; ++row) {
        for (int column = 1; column <= columns_; ++column) {
            const Cell mine = cell(column, row), theirs = other.cell(column, row);
            if (mine.glyph != theirs.glyph || mine.foreground != theirs.foreground ||
                mine.background != theirs.background || mine.bold != theirs.bold)
                found += "column " + std::to_string(column) + ", row " + std::to_string(row) +
                         ": " + describe(mine) + " against " + describe(theirs) + "\n";
        }
    }
    if (cursor() != other.cursor())
        found += "cursor at column " + std::to_string(cursor().first) + ", row " +
                 std::to_string(cursor().second) + " against column " +
                 std::to_string(other.cursor().first) + ", row " +
                 std::to_string(other.cursor().second) + "\n";
    return found;
}

}  // namespace support
