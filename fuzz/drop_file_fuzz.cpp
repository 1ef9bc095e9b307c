// SPDX-License-Identifier: MIT
// The caller-file reader against a naive one: the layout picked from the base name by plain
// string comparison, the file cut at Ctrl-Z, every CR removed, split at LF into lines, every
// other control byte and DEL removed from the lines, the layout's lines picked and joined, the
// name cut at 49 bytes.
//
// Input: a first byte below 8 picks one of the paths below and the rest is the file; otherwise
// the path runs up to the first NUL and the file follows it.

#include <cctype>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "door/drop_file.hpp"
#include "fuzz/support.hpp"

namespace {

constexpr const char* known_paths[8] = {
    "DOOR32.SYS", "node3/door32.sys", "DOOR.SYS",     "DORINFO1.DEF",
    "dorinfoz.def", "DORINFO.DEF",    "CHAIN.TXT",    "DORINFO0.DEF",
};

struct Lines {
    int name, fallback, joined;
};

Lines reference_layout(std::string_view path) {
    const std::size_t slash = path.find_last_of('/');
    std::string base(slash == path.npos ? path : path.substr(slash + 1));
    for (char& byte : base) byte = static_cast<char>(std::toupper(static_cast<unsigned char>(byte)));
    if (base == "DOOR32.SYS") return {7, 6, 0};
    if (base == "DOOR.SYS") return {36, 10, 0};
    const bool node_mark = base.size() == 12 && (std::isupper(static_cast<unsigned char>(base[7])) ||
                                                 (base[7] >= '1' && base[7] <= '9'));
    if (base == "DORINFO.DEF" ||
        (node_mark && base.starts_with("DORINFO") && base.ends_with(".DEF")))
        return {7, 0, 8};
    return {2, 0, 0};
}

std::string reference_name(std::string_view file, const Lines& layout) {
    std::string text(file.substr(0, file.find('\x1A')));
    std::erase(text, '\r');
    // A name is shown, never obeyed: no byte of it may steer the terminal.
    std::erase_if(text, [](char byte) {
        const unsigned char code = static_cast<unsigned char>(byte);
        return (code < 0x20 && code != '\n') || code == 0x7F;
    });
    std::vector<std::string> lines(1);
    for (char byte : text) {
        if (byte == '\n')
            lines.emplace_back();
        else
            lines.back() += byte;
    }
    auto line = [&](int number) {
        return number >= 1 && static_cast<std::size_t>(number) <= lines.size() ? lines[number - 1]
                                                                              : std::string();
    };
    std::string name = line(layout.name).empty() ? line(layout.fallback) : line(layout.name);
    const std::string joined = line(layout.joined);
    name += (name.empty() || joined.empty() ? "" : " ") + joined;
    return name.substr(0, 49);
}

// The reader's name as the door sees it: up to the first NUL.
std::string_view as_text(const char* name) { return {name, std::strlen(name)}; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    std::string_view input = fuzz::text_of(data, size);
    std::string_view path, file;
    if (data[0] < 8) {
        path = known_paths[data[0]];
        file = input.substr(1);
    } else {
        const std::size_t end = input.find('\0');
        path = input.substr(0, end);
        file = end == input.npos ? std::string_view() : input.substr(end + 1);
    }

    const Lines expected_layout = reference_layout(path);
    const door::drop_file::DropFileLayout& layout = door::drop_file::layout_for(path);
    fuzz::check_equal(layout.name_line, expected_layout.name, "the name's line");
    fuzz::check_equal(layout.fallback_line, expected_layout.fallback, "the fallback line");
    fuzz::check_equal(layout.joined_line, expected_layout.joined, "the joined line");

    const std::string expected = reference_name(file, expected_layout);

    // Through a descriptor, as the door reads it.
    char name[door::drop_file::longest_name + 1];
    std::memset(name, 0x7F, sizeof name);
    fuzz::check(door::drop_file::read_name(fuzz::memory_file(file), layout, name), "the read failed");
    fuzz::check_equal(as_text(name), expected, "the name read from a descriptor");

    // In small pieces, so that lines cross every kind of boundary between reads.
    door::drop_file::DropFileLines lines{};
    lines.layout = &layout;
    for (std::size_t at = 0, piece = 1; at < file.size(); at += piece, piece = piece % 7 + 1) {
        const std::string_view bytes = file.substr(at, piece);
        if (!door::drop_file::take_bytes(lines, bytes.data(), bytes.size())) break;
    }
    std::memset(name, 0x7F, sizeof name);
    door::drop_file::compose_name(lines, name);
    fuzz::check_equal(as_text(name), expected, "the name read in pieces");
    return 0;
}
