// SPDX-License-Identifier: MIT
#include "common/settings.hpp"

#include <utility>

#include "common/output.hpp"
#include "text/decimal.hpp"
#include "common/scan.hpp"
#include "platform/io.hpp"

namespace {

constexpr int end_of_text = -1;
constexpr char ctrl_z = 26;

// The settings file as a byte source for scan_decimal, read a block at a time.
class FileBytes {
public:
    explicit FileBytes(int file) : file_(file) {}

    int get() {
        if (held_ != end_of_text) return std::exchange(held_, end_of_text);
        if (ended_ || (at_ == size_ && !refill())) return end_of_text;
        const char byte = block_[at_++];
        if (byte == ctrl_z) {
            ended_ = true;
            return end_of_text;
        }
        return static_cast<unsigned char>(byte);
    }

    void unget(int byte) { held_ = byte; }

private:
    bool refill() {
        const ssize_t count = io::read_some(file_, block_, sizeof block_);
        if (count <= 0) {
            ended_ = true;
            return false;
        }
        size_ = static_cast<std::size_t>(count);
        at_ = 0;
        return true;
    }

    int file_;
    char block_[512];
    std::size_t size_ = 0;
    std::size_t at_ = 0;
    int held_ = end_of_text;
    bool ended_ = false;
};

}  // namespace

int read_options(int file, DisplayOptions& settings) {
    FileBytes bytes(file);
    int converted = 0;
    for (auto field : setting_fields) {
        if (!scan::scan_decimal(bytes, settings.*field)) break;
        ++converted;
    }
    return converted;
}

SettingsText::SettingsText(const DisplayOptions& settings) {
    for (auto field : setting_fields) {
        if (size_ > 0) text_[size_++] = ' ';
        const text::Decimal number(settings.*field);
        for (char digit : std::string_view(number)) text_[size_++] = digit;
    }
}
