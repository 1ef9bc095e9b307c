// SPDX-License-Identifier: MIT
#pragma once
// What the fuzz targets share. A result that differs from its reference is a finding: the target
// says what differed and aborts, and libFuzzer keeps the input that did it.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <sys/mman.h>
#include <unistd.h>

namespace fuzz {

// The input as text.
inline std::string_view text_of(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// Bytes shown with escapes, so that a report shows control bytes and high bytes.
inline std::string shown(std::string_view bytes) {
    std::string text;
    for (unsigned char byte : bytes) {
        if (byte >= 0x20 && byte < 0x7F && byte != '\\') {
            text += static_cast<char>(byte);
        } else {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02X", byte);
            text += escape;
        }
    }
    return text;
}

[[noreturn]] inline void finding(const char* what) {
    std::fprintf(stderr, "\nfinding: %s\n", what);
    std::abort();
}

inline void check(bool holds, const char* what) {
    if (!holds) finding(what);
}

inline void check_equal(long got, long expected, const char* what) {
    if (got == expected) return;
    std::fprintf(stderr, "\n%s: got %ld, expected %ld\n", what, got, expected);
    finding(what);
}

// Long texts are shown from a little before their first difference.
inline void check_equal(std::string_view got, std::string_view expected, const char* what) {
    if (got == expected) return;
    std::size_t differs = 0;
    while (differs < got.size() && differs < expected.size() && got[differs] == expected[differs])
        ++differs;
    const std::size_t from = differs > 16 ? differs - 16 : 0;
    std::fprintf(stderr, "\n%s: %zu bytes got, %zu expected, first difference at byte %zu\n"
                 "  got      \"%s\"\n  expected \"%s\"\n",
                 what, got.size(), expected.size(), differs, shown(got.substr(from, 64)).c_str(),
                 shown(expected.substr(from, 64)).c_str());
    finding(what);
}

// A file in memory holding bytes, positioned at its start, for code that reads a descriptor.
// One file serves every run; each call replaces its contents.
inline int memory_file(std::string_view bytes) {
    static const int file = ::memfd_create("velmora-fuzz", MFD_CLOEXEC);
    if (file < 0 || ::ftruncate(file, 0) != 0) finding("no memory file");
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t written = ::pwrite(file, bytes.data() + done, bytes.size() - done,
                                         static_cast<off_t>(done));
        if (written <= 0) finding("cannot fill the memory file");
        done += static_cast<std::size_t>(written);
    }
    if (::lseek(file, 0, SEEK_SET) != 0) finding("cannot rewind the memory file");
    return file;
}

}  // namespace fuzz
