// SPDX-License-Identifier: MIT
// print_shifted against a reference encoder of the colour table, on the bytes that reach
// standard output (a memory file here): one SGR and the byte for each letter, digit and mark,
// a blank for white space and CR LF after a line feed's blank, each byte from 0x80 up as it is
// with no SGR, nothing for control bytes and DEL, and nothing at all for a scheme outside 0 to 4.
//
// Input: a first byte below 0xF0 picks scheme (byte % 5); otherwise the next two bytes are the
// scheme, in or out of range. The rest up to a NUL is the text.

#include <cstdint>
#include <cstring>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

#include "door/shift.hpp"
#include "fuzz/support.hpp"

namespace {

// The colour table, row by scheme: lower case, digit, punctuation, upper case.
struct Row {
    const char* lower;
    const char* digit;
    const char* punctuation;
    const char* upper;
};
constexpr Row rows[5] = {
    {"\x1B[1m", "\x1B[0;32m", "\x1B[0;32m", "\x1B[0;32m"},
    {"\x1B[1m", "\x1B[0;31m", "\x1B[0;31m", "\x1B[0;31m"},
    {"\x1B[0m", "\x1B[0;1m", "\x1B[0;1m", "\x1B[0;1m"},
    {"\x1B[0;36m", "\x1B[0;1;36m", "\x1B[0;1;36m", "\x1B[0;1;36m"},
    {"\x1B[1m", "\x1B[0;35m", "\x1B[0;35m", "\x1B[0;35m"},
};

std::string reference_encoding(std::string_view text, int scheme) {
    if (scheme < 0 || scheme > 4) return {};
    const Row& row = rows[scheme];
    std::string bytes;
    for (char byte : text) {
        const unsigned char code = static_cast<unsigned char>(byte);
        if (code == '\n') {
            bytes += " \r\n";
        } else if (code == ' ' || code == '\t' || code == '\v' || code == '\f' || code == '\r') {
            bytes += ' ';
        } else if (code >= 'a' && code <= 'z') {
            bytes += row.lower + std::string(1, byte);
        } else if (code >= '0' && code <= '9') {
            bytes += row.digit + std::string(1, byte);
        } else if (code >= 'A' && code <= 'Z') {
            bytes += row.upper + std::string(1, byte);
        } else if (code >= 0x21 && code <= 0x7E) {
            bytes += row.punctuation + std::string(1, byte);
        } else if (code >= 0x80) {
            bytes += byte;
        }
    }
    return bytes;
}

// What standard output received since the last call.
std::string take_output() {
    std::string bytes;
    char block[4096];
    ssize_t count;
    while ((count = ::pread(STDOUT_FILENO, block, sizeof block, static_cast<off_t>(bytes.size()))) > 0)
        bytes.append(block, static_cast<std::size_t>(count));
    if (::ftruncate(STDOUT_FILENO, 0) != 0 || ::lseek(STDOUT_FILENO, 0, SEEK_SET) != 0)
        fuzz::finding("cannot empty standard output");
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Standard output into a memory file, where each run's bytes can be read back.
    const int file = ::memfd_create("velmora-fuzz-output", 0);
    if (file < 0 || ::dup2(file, STDOUT_FILENO) < 0) fuzz::finding("no standard output");
    ::close(file);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    int scheme = data[0] % 5;
    std::size_t text_at = 1;
    if (data[0] >= 0xF0 && size >= 3) {
        scheme = static_cast<std::int16_t>(data[1] << 8 | data[2]);
        text_at = 3;
    }
    std::string_view text = fuzz::text_of(data + text_at, size - text_at);
    text = text.substr(0, text.find('\0'));
    const std::string terminated(text);

    take_output();
    door::print_shifted(terminated.c_str(), static_cast<door::ColorScheme>(scheme));
    fuzz::check_equal(take_output(), reference_encoding(text, scheme), "the bytes sent");
    return 0;
}
