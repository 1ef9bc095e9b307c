// SPDX-License-Identifier: MIT
// read_options over VELMORA.INI against a reference built on strtol: up to seven numbers, each
// after any white space, with an optional sign, held to the 16-bit range; reading stops at the
// first thing that is not a number and at Ctrl-Z. Fields not reached keep what they held.

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "common/settings.hpp"
#include "fuzz/support.hpp"

namespace {

constexpr std::int16_t untouched = 0x5A5A;

std::int16_t held_to_16_bits(long value) {
    return static_cast<std::int16_t>(value < -32768 ? -32768 : value > 32767 ? 32767 : value);
}

// The seven values as the file holds them, in file order; returns how many were read.
int reference_read(std::string text, std::int16_t (&values)[7]) {
    text = text.substr(0, text.find('\x1A'));
    const char* at = text.c_str();
    int read = 0;
    for (std::int16_t& value : values) {
        while (*at != '\0' && std::isspace(static_cast<unsigned char>(*at))) ++at;
        char* end = nullptr;
        const long number = std::strtol(at, &end, 10);
        if (end == at) break;
        value = held_to_16_bits(number);
        at = end;
        ++read;
    }
    return read;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = fuzz::text_of(data, size);

    std::int16_t expected[7];
    for (std::int16_t& value : expected) value = untouched;
    const int expected_count = reference_read(std::string(text), expected);

    DisplayOptions settings;
    for (auto field : setting_fields) settings.*field = untouched;
    const int count = read_options(fuzz::memory_file(text), settings);

    fuzz::check_equal(count, expected_count, "values read");
    int at = 0;
    for (auto field : setting_fields)
        fuzz::check_equal(settings.*field, expected[at++], "a field's value");
    return 0;
}
