#include "quotes/writer.hpp"

#include <cerrno>
#include <algorithm>
#include <charconv>
#include <unistd.h>

namespace quotes {

Writer& Writer::put(std::string_view text) {
    while (!text.empty()) {
        if (size_ == sizeof buffer_) flush();
        const std::size_t room = std::min(text.size(), sizeof buffer_ - size_);
        text.copy(buffer_ + size_, room);
        size_ += room;
        text.remove_prefix(room);
    }
    return *this;
}

Writer& Writer::put(char byte) { return put(std::string_view(&byte, 1)); }

Writer& Writer::number(std::int64_t value) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    return put(std::string_view(digits, static_cast<std::size_t>(end - digits)));
}

bool Writer::flush() {
    std::size_t sent = 0;
    while (sent < size_ && !failed_) {
        const ssize_t written = ::write(file_, buffer_ + sent, size_ - sent);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            failed_ = true;
            error_ = written < 0 ? errno : ENOSPC;
        } else {
            sent += static_cast<std::size_t>(written);
        }
    }
    size_ = 0;
    return !failed_;
}

}  // namespace quotes
