// SPDX-License-Identifier: MIT
#include "quotes/writer.hpp"

#include <algorithm>
#include <cerrno>

#include "platform/io.hpp"
#include "text/decimal.hpp"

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

Writer& Writer::number(std::int64_t value) { return put(text::Decimal(value)); }

bool Writer::flush() {
    if (size_ > 0 && !failed_) {
        const bool sent = replacement_ ? files::write_replacement(*replacement_, buffer_, size_)
                                       : io::write_all(file_, buffer_, size_);
        if (!sent) {
            failed_ = true;
            error_ = errno;
        }
    }
    size_ = 0;
    return !failed_;
}

}  // namespace quotes
