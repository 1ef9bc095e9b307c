// SPDX-License-Identifier: MIT
#include "door/drop_file.hpp"

#include <algorithm>
#include <climits>

#include "platform/files.hpp"
#include "platform/io.hpp"
#include "text/ascii.hpp"

namespace door::drop_file {
namespace {

constexpr char ctrl_z = 26;

// A byte a terminal would obey rather than show: C0 controls and DEL. A name is only shown.
constexpr bool is_control(char byte) {
    const unsigned char code = static_cast<unsigned char>(byte);
    return code < 0x20 || code == 0x7F;
}

// One row per format; adding a format is one more row. The last row takes every other name.
constexpr DropFileLayout layouts[] = {
    // 11 lines: 1 the comm type, 2 the line's handle, 6 the real name, 7 the user's handle
    {"DOOR32.SYS", 7, 6, 0, 1, 2},
    {"DOOR.SYS", 36, 10, 0, 0, 0},     // 52 lines (31 in the older form): 10 the full name, 36 the alias
    {"DORINFO.DEF", 7, 0, 8, 0, 0},    // 13 lines: 7 the first name, 8 the last name
    {"DORINFO?.DEF", 7, 0, 8, 0, 0},   // the same, numbered by node: DORINFO1.DEF, DORINFOA.DEF, ...
    {"", 2, 0, 0, 0, 0},               // CHAIN.TXT and the rest: line 2
};

// The character that numbers a node's DORINFO file.
constexpr bool is_node_mark(char byte) {
    return (byte >= '1' && byte <= '9') || (byte >= 'A' && byte <= 'Z');
}

// Whether a base name, in any case, fits a layout's pattern.
constexpr bool fits(std::string_view pattern, std::string_view base_name) {
    if (pattern.size() != base_name.size()) return false;
    for (std::size_t at = 0; at < pattern.size(); ++at) {
        const char byte = text::to_upper(base_name[at]);
        if (pattern[at] == '?' ? !is_node_mark(byte) : byte != pattern[at]) return false;
    }
    return true;
}

// The last line of the file the layout needs.
int last_line(const DropFileLayout& layout) {
    return std::max({layout.name_line, layout.fallback_line, layout.joined_line,
                     layout.comm_type_line, layout.handle_line});
}

// Adds a byte to a kept line; past longest_name the rest of the line is skipped.
void keep(LineText& text, char byte) {
    if (text.size < longest_name) text.bytes[text.size++] = byte;
}

// A kept line as a plain decimal number, blanks around it allowed; -1 for anything else.
std::intptr_t number_in(const LineText& text) {
    std::size_t at = 0, end = text.size;
    while (at < end && text.bytes[at] == ' ') ++at;
    while (end > at && text.bytes[end - 1] == ' ') --end;
    if (at == end) return -1;
    std::intptr_t value = 0;
    for (; at < end; ++at) {
        if (!text::is_digit(text.bytes[at]) || value > (INTPTR_MAX - 9) / 10) return -1;
        value = value * 10 + (text.bytes[at] - '0');
    }
    return value;
}

// Adds a kept line to the name, as far as the name has room.
void append(char* name, std::size_t& size, const LineText& text) {
    for (std::size_t at = 0; at < text.size && size < longest_name; ++at)
        name[size++] = text.bytes[at];
}

}  // namespace

const DropFileLayout& layout_for(std::string_view path) {
    const std::string_view base_name = files::base_name(path);
    for (const DropFileLayout& layout : layouts)
        if (fits(layout.pattern, base_name)) return layout;
    return layouts[std::size(layouts) - 1];
}

bool take_bytes(DropFileLines& lines, const char* bytes, std::size_t count) {
    const DropFileLayout& layout = *lines.layout;
    for (std::size_t at = 0; at < count && !lines.ended; ++at) {
        const char byte = bytes[at];
        if (byte == ctrl_z) {
            lines.ended = true;
        } else if (byte == '\n') {
            lines.ended = ++lines.line >= last_line(layout);
        } else if (!is_control(byte)) {  // CR among them
            const int line = lines.line + 1;
            if (line == layout.name_line) keep(lines.name, byte);
            if (line == layout.fallback_line) keep(lines.fallback, byte);
            if (line == layout.joined_line) keep(lines.joined, byte);
            if (line == layout.comm_type_line) keep(lines.comm_type, byte);
            if (line == layout.handle_line) keep(lines.handle, byte);
        }
    }
    return !lines.ended;
}

void compose_name(const DropFileLines& lines, char* name) {
    const LineText& first = lines.name.size > 0 ? lines.name : lines.fallback;
    std::size_t size = 0;
    append(name, size, first);
    if (first.size > 0 && lines.joined.size > 0 && size < longest_name) name[size++] = ' ';
    append(name, size, lines.joined);
    name[size] = '\0';
}

CallerLine compose_caller_line(const DropFileLines& lines) {
    const std::intptr_t comm_type = number_in(lines.comm_type);
    return {comm_type <= INT_MAX ? static_cast<int>(comm_type) : -1, number_in(lines.handle)};
}

std::intptr_t named_socket(const DropFileLines& lines) {
    if (lines.layout->comm_type_line == 0) return -1;
    // Comm type 2 is telnet; a handle of 0 says the caller is on standard input and output.
    constexpr int telnet_line = 2;
    constexpr std::intptr_t no_handle = 0;
    const CallerLine line = compose_caller_line(lines);
    if (line.comm_type == telnet_line && line.handle > no_handle && console::is_socket(line.handle))
        return line.handle;
    return -1;
}

bool read_lines(int file, DropFileLines& lines) {
    char block[512];
    for (;;) {
        const ssize_t count = io::read_some(file, block, sizeof block);
        if (count < 0) return false;
        if (count == 0 || !take_bytes(lines, block, static_cast<std::size_t>(count))) return true;
    }
}

bool read_name(int file, const DropFileLayout& layout, char* name) {
    DropFileLines lines{};
    lines.layout = &layout;
    if (!read_lines(file, lines)) return false;
    compose_name(lines, name);
    return true;
}

}  // namespace door::drop_file
