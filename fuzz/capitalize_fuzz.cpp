// SPDX-License-Identifier: MIT
// capitalize_name against a two-pass reference with the C library's case conversion: first
// every letter upper case at the start or after a blank or a full stop and lower case elsewhere;
// then, left to right, the letter after each "Mc" upper case.

#include <cctype>
#include <cstdint>
#include <cstring>
#include <string>

#include "door/startup.hpp"
#include "fuzz/support.hpp"

namespace {

std::string reference_capitalized(std::string name) {
    const std::string before = name;
    for (std::size_t at = 0; at < name.size(); ++at) {
        const unsigned char byte = static_cast<unsigned char>(name[at]);
        const bool word_start = at == 0 || before[at - 1] == ' ' || before[at - 1] == '.';
        name[at] = static_cast<char>(word_start ? std::toupper(byte) : std::tolower(byte));
    }
    for (std::size_t at = 2; at < name.size(); ++at)
        if (name[at - 2] == 'M' && name[at - 1] == 'c')
            name[at] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[at])));
    return name;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A name as the door holds it: text up to the first NUL.
    const std::string_view input = fuzz::text_of(data, size);
    const std::string name(input.substr(0, input.find('\0')));
    std::string rewritten = name;
    door::capitalize_name(rewritten.data());
    fuzz::check_equal(rewritten, reference_capitalized(name), "the capitalised name");
    return 0;
}
