// SPDX-License-Identifier: MIT
#include "setup/typed_number.hpp"

#include <cstring>

#include "common/scan.hpp"
#include "platform/console.hpp"

namespace {

// Keys as they come, one byte at a time, so that the byte after the number is the next key.
struct KeyBytes {
    int get() { return console::read_key(); }
    void unget(int byte) { console::unread_key(byte); }
};

// The lines typed on a terminal. unget follows a get that gave a byte, so that byte is still in
// the piece.
class LineBytes {
public:
    int get() {
        if (at_ == size_) {
            at_ = 0;
            size_ = lines_.read(piece_, sizeof piece_);
            if (size_ == 0) return -1;
        }
        return static_cast<unsigned char>(piece_[at_++]);
    }
    void unget(int) { --at_; }

    // Drops the rest of the number's line, up to its line end. A line longer than a piece is
    // read on; a line ended without a line end (end of input) is not.
    void discard_rest_of_line() {
        for (;;) {
            if (std::memchr(piece_ + at_, '\n', size_ - at_)) return;
            if (size_ < sizeof piece_) return;
            at_ = 0;
            size_ = lines_.read(piece_, sizeof piece_);
        }
    }

private:
    console::TypedLines lines_;
    char piece_[512];
    std::size_t at_ = 0, size_ = 0;
};

}  // namespace

bool read_typed_number(std::int16_t& value) {
    if (!console::input_is_terminal()) {
        KeyBytes bytes;
        return scan::scan_decimal(bytes, value);
    }
    LineBytes lines;
    const bool converted = scan::scan_decimal(lines, value);
    lines.discard_rest_of_line();
    return converted;
}
