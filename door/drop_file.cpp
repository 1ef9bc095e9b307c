// SPDX-License-Identifier: MIT
#include "door/drop_file.hpp"

#include <algorithm>
#include <climits>
#include <cstring>

#include "platform/files.hpp"
#include "platform/io.hpp"
#include "text/ascii.hpp"
#include "text/decimal.hpp"

namespace door::drop_file {
namespace {

constexpr char ctrl_z = 26;

// A byte a terminal would obey rather than show: C0 controls and DEL. A name is only shown.
constexpr bool is_control(char byte) {
    const unsigned char code = static_cast<unsigned char>(byte);
    return code < 0x20 || code == 0x7F;
}

// Seconds in one unit of a time left.
constexpr int seconds = 1, minutes = 60;

// Boards write several formats that differ only in which lines hold what: one row per format,
// and adding a format is one more row. The last row takes every other name, and only its name:
// a caller file of no format's name is read as the door always read it, whatever its lines.
constexpr DropFileLayout layouts[] = {
    // 11 lines: 1 the comm type, 2 the line's handle, 6 the real name, 7 the user's handle,
    // 9 the minutes left, 10 the emulation (0 ASCII, 1 ANSI, 2 Avatar, 3 RIP, 4 Max Graphics)
    {.pattern = "DOOR32.SYS", .name_line = 7, .fallback_line = 6, .comm_type_line = 1,
     .handle_line = 2, .ansi_line = 10, .time_left_line = 9, .time_unit = minutes},
    // 52 lines (31 in the older form): 10 the full name, 18 the seconds left (19 the same in
    // minutes), 20 the graphics mode, 36 the alias
    {.pattern = "DOOR.SYS", .name_line = 36, .fallback_line = 10, .ansi_line = 20,
     .ansi_mark = AnsiMark::letters, .time_left_line = 18, .time_unit = seconds},
    // 13 lines: 7 the first name, 8 the last name, 10 the graphics (0 ASCII, 1 ANSI), 12 the
    // minutes left; DORINFO1.DEF, DORINFOA.DEF, ... numbered by node, or DORINFO.DEF
    {.pattern = "DORINFO.DEF", .name_line = 7, .joined_line = 8, .ansi_line = 10,
     .time_left_line = 12, .time_unit = minutes},
    {.pattern = "DORINFO?.DEF", .name_line = 7, .joined_line = 8, .ansi_line = 10,
     .time_left_line = 12, .time_unit = minutes},
    // 30 lines or more: 2 the alias, 9 the screen's columns, 14 ANSI (1 or 0), 16 the seconds
    // left (WWIV writes them with a fraction: 5400.00)
    {.pattern = "CHAIN.TXT", .name_line = 2, .ansi_line = 14, .columns_line = 9,
     .time_left_line = 16, .time_unit = seconds},
    {.pattern = "", .name_line = 2},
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
                     layout.comm_type_line, layout.handle_line, layout.ansi_line,
                     layout.columns_line, layout.time_left_line});
}

// Adds a byte to a kept line; past longest_name the rest of the line is skipped.
void keep(LineText& text, char byte) {
    if (text.size < longest_name) text.bytes[text.size++] = byte;
}

// A kept line without the blanks around it.
std::string_view trimmed(const LineText& text) {
    std::size_t at = 0, end = text.size;
    while (at < end && text.bytes[at] == ' ') ++at;
    while (end > at && text.bytes[end - 1] == ' ') --end;
    return {text.bytes + at, end - at};
}

// A kept line as a plain decimal number, blanks around it allowed; -1 for anything else.
std::intptr_t number_in(const LineText& text) {
    const std::string_view digits = trimmed(text);
    if (digits.empty()) return -1;
    std::intptr_t value = 0;
    for (const char digit : digits) {
        if (!text::is_digit(digit) || value > (INTPTR_MAX - (digit - '0')) / 10) return -1;
        value = value * 10 + (digit - '0');
    }
    return value;
}

// The longest time left read, in its units; more digits are no time a board means.
constexpr long longest_time_left = 999999999;

// A time left in its units, a fraction dropped (5400.00); -1 for anything else.
long time_left_in(const LineText& text) {
    const std::string_view number = trimmed(text);
    std::size_t point = number.find('.');
    if (point == number.npos) point = number.size();
    for (std::size_t at = point + 1; at < number.size(); ++at)
        if (!text::is_digit(number[at])) return -1;
    long value = -1;
    text::read_decimal({number.data(), point}, longest_time_left, value);
    return value;
}

// Whether the terminal has ANSI as the format marks it; true unless the mark says it has not,
// so that a missing or unknown mark leaves the caller the ANSI screens as before.
bool has_ansi(const LineText& text, AnsiMark mark) {
    if (mark == AnsiMark::number) return number_in(text) != 0;
    const std::string_view letters = trimmed(text);
    return !text::equal_ignoring_case(letters, "NG") && !text::equal_ignoring_case(letters, "7E");
}

// The width in columns, as the terminal's width field holds it; 0 for none. A width past what
// the door counts is kept as the widest it counts.
std::int16_t columns_in(const LineText& text) {
    constexpr std::intptr_t widest_stated = 65535;
    const std::intptr_t columns = number_in(text);
    if (columns < 1 || columns > widest_stated) return 0;
    return static_cast<std::int16_t>(columns < INT16_MAX ? columns : INT16_MAX);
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
            if (line == layout.ansi_line) keep(lines.ansi, byte);
            if (line == layout.columns_line) keep(lines.columns, byte);
            if (line == layout.time_left_line) keep(lines.time_left, byte);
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

void compose_caller(const DropFileLines& lines, std::int64_t now, Caller& caller) {
    const DropFileLayout& layout = *lines.layout;
    caller = {};
    compose_name(lines, caller.name);
    // Comm type 2 is telnet; a handle of 0 says the caller is on standard input and output.
    constexpr std::intptr_t telnet_line = 2, no_handle = 0;
    const std::intptr_t handle = number_in(lines.handle);
    if (layout.comm_type_line != 0 && number_in(lines.comm_type) == telnet_line &&
        handle != no_handle) {
        caller.line.kind = LineKind::socket_if_one;
        caller.line.socket = handle;
        std::memcpy(caller.line.stated, lines.handle.bytes, lines.handle.size);
        caller.line.stated[lines.handle.size] = '\0';
    }
    caller.terminal.text_only = layout.ansi_line != 0 && !has_ansi(lines.ansi, layout.ansi_mark);
    caller.terminal.columns = columns_in(lines.columns);
    const long time_left = time_left_in(lines.time_left);
    caller.has_logoff = layout.time_left_line != 0 && time_left >= 0;
    if (caller.has_logoff) caller.logoff = now + std::int64_t{time_left} * layout.time_unit;
}

bool read_lines(int file, DropFileLines& lines) {
    char block[512];
    for (;;) {
        const ssize_t count = io::read_some(file, block, sizeof block);
        if (count < 0) return false;
        if (count == 0 || !take_bytes(lines, block, static_cast<std::size_t>(count))) return true;
    }
}

}  // namespace door::drop_file
