// SPDX-License-Identifier: MIT
#pragma once
// Where an 80-column terminal would wrap: for a caller whose terminal is wider, the screens that
// rely on the wrap after column 80 get a row end of their own there, so that the first 80
// columns show what an 80-column terminal shows.
//
// It follows the column through the bytes as the far end moves it: glyphs, CR, LF (which leaves
// as CR LF), BS, TAB, and the cursor moves of common/terminal (CUP, CUF, CUB, CHA). Every other
// control sequence leaves the column where it was.

#include <cstdint>

namespace row_ends {

class Columns {
public:
    explicit constexpr Columns(int width) : width_(width) {}

    // Whether a row end must go before this byte: it is a glyph, and the cursor stands past the
    // last column, where the narrower terminal would wrap. The byte is counted either way.
    constexpr bool row_end_before(unsigned char byte) {
        switch (state_) {
        case State::text:
            return text_byte(byte);
        case State::escape:
            state_ = byte == '[' ? State::sequence : State::text;
            parameters_[0] = parameters_[1] = 0;
            count_ = 0;
            return false;
        case State::sequence:
            sequence_byte(byte);
            return false;
        }
        return false;
    }

private:
    enum class State : std::uint8_t { text, escape, sequence };

    constexpr bool text_byte(unsigned char byte) {
        if (byte == 0x1B) {
            state_ = State::escape;
            return false;
        }
        if (byte == '\r' || byte == '\n') {
            column_ = 1;
        } else if (byte == '\b') {
            if (column_ > 1) column_ = (column_ > width_ ? width_ : column_) - 1;
        } else if (byte == '\t') {
            const int at = column_ > width_ ? width_ : column_;
            column_ = ((at - 1) / 8 + 1) * 8 + 1;  // the next tab stop: 9, 17, ...
            if (column_ > width_) column_ = width_;
        } else if (byte >= 0x20 && byte != 0x7F) {
            const bool wrap = column_ > width_;
            column_ = wrap ? 2 : column_ + 1;
            return wrap;
        }
        return false;
    }

    constexpr void sequence_byte(unsigned char byte) {
        if (byte >= '0' && byte <= '9') {
            if (count_ < 2 && parameters_[count_] < 10000)
                parameters_[count_] = parameters_[count_] * 10 + (byte - '0');
            return;
        }
        if (byte == ';') {
            if (count_ < 2) ++count_;
            return;
        }
        if (byte < 0x40 || byte > 0x7E) return;  // intermediate bytes and the like
        state_ = State::text;
        const int first = parameters_[0] == 0 ? 1 : parameters_[0];
        const int at = column_ > width_ ? width_ : column_;
        switch (byte) {
        case 'H':  // CUP: row, then column
        case 'f':
            column_ = parameters_[1] == 0 ? 1 : parameters_[1];
            break;
        case 'G':  // CHA
            column_ = first;
            break;
        case 'C':  // CUF
            column_ = at + first;
            break;
        case 'D':  // CUB
            column_ = at - first;
            break;
        default:
            return;
        }
        if (column_ < 1) column_ = 1;
        if (column_ > width_) column_ = width_;
    }

    int width_;
    int column_ = 1;
    State state_ = State::text;
    int parameters_[2]{};
    int count_ = 0;
};

}  // namespace row_ends
