// SPDX-License-Identifier: MIT
#include "door/shift.hpp"

#include <cstring>
#include <string_view>

#include "common/output.hpp"
#include "text/ascii.hpp"

namespace door {
namespace {

struct SchemeRow {
    std::string_view lower, digit, punctuation, upper;
};

// "\e[1m" only adds bold, so lower case takes the bright form of the colour before it.
constexpr SchemeRow color_table[] = {
    {"\e[1m", "\e[0;32m", "\e[0;32m", "\e[0;32m"},            // 0 green
    {"\e[1m", "\e[0;31m", "\e[0;31m", "\e[0;31m"},            // 1 red
    {"\e[0m", "\e[0;1m", "\e[0;1m", "\e[0;1m"},               // 2 default and bold default
    {"\e[0;36m", "\e[0;1;36m", "\e[0;1;36m", "\e[0;1;36m"},  // 3 cyan and bright cyan
    {"\e[1m", "\e[0;35m", "\e[0;35m", "\e[0;35m"},            // 4 magenta
};

void append_classed(std::string_view sgr, char byte) {
    output::append(sgr);
    output::append(byte);
}

}  // namespace

void print_shifted(const char* text, ColorScheme scheme) {
    const std::size_t length = std::strlen(text);
    if (scheme < 0 || scheme > 4) return;
    const SchemeRow& row = color_table[scheme];
    for (std::size_t at = 0; at < length; ++at) {
        const unsigned char byte = static_cast<unsigned char>(text[at]);
        if (text::is_space(byte)) output::append(' ');
        if (byte == '\n') output::append('\n');
        if (text::is_lower(byte)) append_classed(row.lower, text[at]);
        if (text::is_digit(byte)) append_classed(row.digit, text[at]);
        if (text::is_punctuation(byte)) append_classed(row.punctuation, text[at]);
        if (text::is_upper(byte)) append_classed(row.upper, text[at]);
        // Accented letters and glyphs of code page 437: no class of their own, so they show
        // in the colours in force, as a blank does, rather than lose a letter of the quote.
        if (byte >= 0x80) output::append(text[at]);
    }
    output::end_print();
}

}  // namespace door
