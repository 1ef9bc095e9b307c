#include "common/config.hpp"

#include <cerrno>
#include <utility>
#include <unistd.h>

#include "common/output.hpp"
#include "common/scan.hpp"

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
        ssize_t count;
        do count = ::read(file_, block_, sizeof block_);
        while (count < 0 && errno == EINTR);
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

int read_options(int file, DisplayOptions& options) {
    FileBytes bytes(file);
    int converted = 0;
    for (auto field : option_fields) {
        if (!scan::scan_decimal(bytes, options.*field)) break;
        ++converted;
    }
    return converted;
}

OptionsText::OptionsText(const DisplayOptions& options) {
    for (auto field : option_fields) {
        if (size_ > 0) text_[size_++] = ' ';
        const output::Decimal number(options.*field);
        for (char digit : std::string_view(number)) text_[size_++] = digit;
    }
}

bool write_options(int file, const DisplayOptions& options) {
    const OptionsText text(options);
    std::string_view rest = text.view();
    while (!rest.empty()) {
        const ssize_t written = ::write(file, rest.data(), rest.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        rest.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}
