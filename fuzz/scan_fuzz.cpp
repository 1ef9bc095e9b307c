// SPDX-License-Identifier: MIT
// scan_decimal against strtol held to the 16-bit range: the same numbers, the same bytes used,
// the byte after each number put back for the next scan, and the value untouched when no
// number comes.

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "common/scan.hpp"
#include "fuzz/support.hpp"

namespace {

constexpr std::int16_t untouched = 0x5A5A;

// Bytes in memory as scan_decimal reads them; it may put back only the byte it read last.
struct MemoryBytes {
    std::string_view bytes;
    std::size_t at = 0;
    bool put_back = false;

    int get() {
        put_back = false;
        if (at == bytes.size()) return -1;
        return static_cast<unsigned char>(bytes[at++]);
    }

    void unget(int byte) {
        fuzz::check(!put_back && at > 0 && byte == static_cast<unsigned char>(bytes[at - 1]),
                    "only the byte read last is put back");
        put_back = true;
        --at;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(fuzz::text_of(data, size));
    MemoryBytes source{text};
    std::size_t reference_at = 0;
    for (;;) {
        // The reference: white space, then strtol's reading of a decimal number.
        while (reference_at < text.size() &&
               std::isspace(static_cast<unsigned char>(text[reference_at])))
            ++reference_at;
        const char* start = text.c_str() + reference_at;
        char* end = nullptr;
        const long number = std::strtol(start, &end, 10);
        const bool expected_found = end != start;

        std::int16_t value = untouched;
        const bool found = scan::scan_decimal(source, value);
        fuzz::check_equal(found, expected_found, "a number found");
        if (!found) {
            fuzz::check_equal(value, untouched, "value untouched without a number");
            return 0;
        }
        const long held = number < -32768 ? -32768 : number > 32767 ? 32767 : number;
        fuzz::check_equal(value, held, "the number's value");
        reference_at = static_cast<std::size_t>(end - text.c_str());
        fuzz::check_equal(static_cast<long>(source.at), static_cast<long>(reference_at),
                          "bytes used by the number");
    }
}
