// SPDX-License-Identifier: MIT
#pragma once
// A number in plain decimal, as "%d" prints it, in a buffer of its own: for texts put together
// from pieces, which live as long as the expression that made them.

#include <charconv>
#include <cstddef>
#include <string_view>

namespace text {

class Decimal {
public:
    explicit Decimal(long long value)
        : size_(static_cast<std::size_t>(std::to_chars(digits_, digits_ + sizeof digits_, value).ptr -
                                         digits_)) {}
    std::string_view view() const { return {digits_, size_}; }
    operator std::string_view() const { return view(); }

private:
    char digits_[21];  // the 19 digits of the longest long long, a sign, and room to spare
    std::size_t size_;
};

}  // namespace text
