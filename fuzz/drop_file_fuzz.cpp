// SPDX-License-Identifier: MIT
// The caller-file reader against a naive one: the layout picked from the base name by plain
// string comparison, the file cut at Ctrl-Z, every CR removed, split at LF into lines, every
// other control byte and DEL removed from the lines, each line kept to its first 49 bytes, the
// layout's lines picked and joined into the name, cut at 49 bytes; the line, the terminal and
// the time left read from the kept lines by regular expressions and std::from_chars.
//
// Input: a first byte below 8 picks one of the paths below and the rest is the file; otherwise
// the path runs up to the first NUL and the file follows it.

#include <cctype>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "door/drop_file.hpp"
#include "fuzz/support.hpp"

namespace {

constexpr const char* known_paths[8] = {
    "DOOR32.SYS", "node3/door32.sys", "DOOR.SYS",     "DORINFO1.DEF",
    "dorinfoz.def", "DORINFO.DEF",    "CHAIN.TXT",    "DORINFO0.DEF",
};

// The tests' "now": 2026-08-29T19:00:00Z.
constexpr std::int64_t now = 1788030000;

struct Layout {
    int name, fallback, joined;
    int comm_type, handle, ansi, columns, time_left;
    int unit;      // seconds in one unit of the time left
    bool letters;  // the ANSI line says GR, NG or 7E
};

Layout reference_layout(std::string_view path) {
    const std::size_t slash = path.find_last_of('/');
    std::string base(slash == path.npos ? path : path.substr(slash + 1));
    for (char& byte : base) byte = static_cast<char>(std::toupper(static_cast<unsigned char>(byte)));
    if (base == "DOOR32.SYS") return {7, 6, 0, 1, 2, 10, 0, 9, 60, false};
    if (base == "DOOR.SYS") return {36, 10, 0, 0, 0, 20, 0, 18, 1, true};
    const bool node_mark = base.size() == 12 && (std::isupper(static_cast<unsigned char>(base[7])) ||
                                                 (base[7] >= '1' && base[7] <= '9'));
    if (base == "DORINFO.DEF" ||
        (node_mark && base.starts_with("DORINFO") && base.ends_with(".DEF")))
        return {7, 0, 8, 0, 0, 10, 0, 12, 60, false};
    if (base == "CHAIN.TXT") return {2, 0, 0, 0, 0, 14, 9, 16, 1, false};
    return {2, 0, 0, 0, 0, 0, 0, 0, 1, false};
}

// The file's lines as the reader sees them: each without its control bytes.
std::vector<std::string> reference_lines(std::string_view file) {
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
    return lines;
}

std::string line_of(const std::vector<std::string>& lines, int number) {
    return number >= 1 && static_cast<std::size_t>(number) <= lines.size() ? lines[number - 1]
                                                                          : std::string();
}

std::string reference_name(const std::vector<std::string>& lines, const Layout& layout) {
    std::string name = line_of(lines, layout.name).empty() ? line_of(lines, layout.fallback)
                                                           : line_of(lines, layout.name);
    const std::string joined = line_of(lines, layout.joined);
    name += (name.empty() || joined.empty() ? "" : " ") + joined;
    return name.substr(0, 49);
}

// A line as far as the reader keeps it, without the blanks around it.
std::string kept(const std::vector<std::string>& lines, int number) {
    std::string text = line_of(lines, number).substr(0, door::drop_file::longest_name);
    text.erase(0, text.find_first_not_of(' '));
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

// Digits as a number that fits; -1 for anything else.
std::int64_t plain_number(const std::string& text) {
    std::intptr_t value = -1;
    if (!std::regex_match(text, std::regex("[0-9]+"))) return -1;
    if (std::from_chars(text.data(), text.data() + text.size(), value).ec != std::errc()) return -1;
    return value;
}

struct Expected {
    door::LineKind kind = door::LineKind::standard_streams;
    std::int64_t socket = 0;
    std::string stated;
    bool text_only = false;
    long columns = 0;
    bool has_logoff = false;
    std::int64_t logoff = 0;
};

Expected reference_caller(const std::vector<std::string>& lines, const Layout& layout) {
    Expected expected;
    if (layout.comm_type != 0 && plain_number(kept(lines, layout.comm_type)) == 2 &&
        plain_number(kept(lines, layout.handle)) != 0) {
        expected.kind = door::LineKind::socket_if_one;
        expected.socket = plain_number(kept(lines, layout.handle));
        expected.stated = line_of(lines, layout.handle).substr(0, 49);
    }
    const std::string ansi = kept(lines, layout.ansi);
    if (layout.ansi != 0 && layout.letters) {
        std::string upper = ansi;
        for (char& byte : upper) byte = static_cast<char>(std::toupper(static_cast<unsigned char>(byte)));
        expected.text_only = upper == "NG" || upper == "7E";
    } else if (layout.ansi != 0) {
        expected.text_only = plain_number(ansi) == 0;
    }
    const std::int64_t columns = plain_number(kept(lines, layout.columns));
    if (columns >= 1 && columns <= 65535) expected.columns = columns < 32767 ? columns : 32767;
    std::smatch time;
    const std::string time_text = kept(lines, layout.time_left);
    if (layout.time_left != 0 && std::regex_match(time_text, time, std::regex("([0-9]+)(\\.[0-9]*)?"))) {
        const std::int64_t left = plain_number(time[1]);
        if (left >= 0 && left <= 999999999) {
            expected.has_logoff = true;
            expected.logoff = now + left * layout.unit;
        }
    }
    return expected;
}

void check_caller(const door::Caller& caller, const std::string& name, const Expected& expected,
                  const char* how) {
    fuzz::check_equal(std::string_view(caller.name), name, how);
    fuzz::check_equal(static_cast<long>(caller.line.kind), static_cast<long>(expected.kind),
                      "the line's kind");
    if (expected.kind == door::LineKind::socket_if_one) {
        fuzz::check_equal(caller.line.socket, expected.socket, "the socket");
        fuzz::check_equal(std::string_view(caller.line.stated), expected.stated, "line 2's text");
    }
    fuzz::check_equal(static_cast<long>(caller.encoding), static_cast<long>(door::Encoding::cp437),
                      "the encoding");
    fuzz::check_equal(caller.terminal.text_only, expected.text_only, "whether there is no ANSI");
    fuzz::check_equal(caller.terminal.columns, expected.columns, "the width");
    fuzz::check_equal(caller.has_logoff, expected.has_logoff, "whether there is a time left");
    if (expected.has_logoff) fuzz::check_equal(caller.logoff, expected.logoff, "the time of logoff");
}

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

    const Layout expected_layout = reference_layout(path);
    const door::drop_file::DropFileLayout& layout = door::drop_file::layout_for(path);
    fuzz::check_equal(layout.name_line, expected_layout.name, "the name's line");
    fuzz::check_equal(layout.fallback_line, expected_layout.fallback, "the fallback line");
    fuzz::check_equal(layout.joined_line, expected_layout.joined, "the joined line");

    const std::vector<std::string> lines = reference_lines(file);
    const std::string name = reference_name(lines, expected_layout);
    const Expected expected = reference_caller(lines, expected_layout);

    // Through a descriptor, as the door reads it.
    door::drop_file::DropFileLines read{};
    read.layout = &layout;
    fuzz::check(door::drop_file::read_lines(fuzz::memory_file(file), read), "the read failed");
    door::Caller caller;
    std::memset(&caller, 0x7F, sizeof caller);
    door::drop_file::compose_caller(read, now, caller);
    check_caller(caller, name, expected, "the name read from a descriptor");

    // In small pieces, so that lines cross every kind of boundary between reads.
    door::drop_file::DropFileLines pieces{};
    pieces.layout = &layout;
    for (std::size_t at = 0, piece = 1; at < file.size(); at += piece, piece = piece % 7 + 1) {
        const std::string_view bytes = file.substr(at, piece);
        if (!door::drop_file::take_bytes(pieces, bytes.data(), bytes.size())) break;
    }
    std::memset(&caller, 0x7F, sizeof caller);
    door::drop_file::compose_caller(pieces, now, caller);
    check_caller(caller, name, expected, "the name read in pieces");
    return 0;
}
