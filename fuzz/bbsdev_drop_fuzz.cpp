// SPDX-License-Identifier: MIT
// The BBSDEV.DRP reader against a naive one: the file split into std::strings, each line's rule
// a regular expression, UTF-8 checked by its table of byte ranges, the time of logoff through
// timegm(3). Both must take or refuse the same files, refuse each for the same line, and take
// the same line, socket, encoding, terminal and time of logoff. The alias must hold no control
// byte and fit the door's longest name, and an alias of plain ASCII must be itself without its
// control bytes.
//
// Input: the file.

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <regex>
#include <string>
#include <vector>

#include "door/bbsdev_drop.hpp"
#include "fuzz/support.hpp"

namespace {

namespace bbsdev_drop = door::bbsdev_drop;

// 2026-08-29T19:00:00Z.
constexpr std::int64_t now = 1788030000;

struct Expected {
    int refused_line = -1;  // -1: taken
    door::LineKind line{};
    long socket = -1;
    bbsdev_drop::Encoding encoding{};
    bool text_only = false;
    long columns = 0;
    bool has_logoff = false;
    std::int64_t logoff = 0;
};

// The line of the first byte that does not belong to a well-formed UTF-8 sequence; 0 for none.
int first_bad_utf8_line(const std::string& file) {
    int line = 1;
    for (std::size_t at = 0; at < file.size();) {
        const unsigned char lead = static_cast<unsigned char>(file[at]);
        if (lead == '\n') ++line;
        std::size_t length = 0;
        unsigned char low = 0x80, high = 0xBF;
        if (lead < 0x80) length = 1;
        else if (lead >= 0xC2 && lead <= 0xDF) length = 2;
        else if (lead == 0xE0) length = 3, low = 0xA0;
        else if (lead == 0xED) length = 3, high = 0x9F;
        else if (lead >= 0xE1 && lead <= 0xEF) length = 3;
        else if (lead == 0xF0) length = 4, low = 0x90;
        else if (lead == 0xF4) length = 4, high = 0x8F;
        else if (lead >= 0xF1 && lead <= 0xF3) length = 4;
        else return line;
        if (at + length > file.size()) return line;
        for (std::size_t next = 1; next < length; ++next) {
            const unsigned char byte = static_cast<unsigned char>(file[at + next]);
            if (byte < (next == 1 ? low : 0x80) || byte > (next == 1 ? high : 0xBF)) return line;
        }
        at += length;
    }
    return 0;
}

bool matches(const std::string& value, const char* pattern) {
    return std::regex_match(value, std::regex(pattern));
}

std::string lower(std::string text) {
    for (char& byte : text)
        if (byte >= 'A' && byte <= 'Z') byte = static_cast<char>(byte - 'A' + 'a');
    return text;
}

bool reference_time(const std::string& text, std::int64_t& seconds) {
    static const std::regex rfc3339(
        R"((\d{4})-(\d{2})-(\d{2})[Tt](\d{2}):(\d{2}):(\d{2})(\.\d+)?(Z|z|\+00:00))");
    std::smatch parts;
    if (!std::regex_match(text, parts, rfc3339)) return false;
    std::tm fields{};
    fields.tm_year = std::stoi(parts[1]) - 1900;
    fields.tm_mon = std::stoi(parts[2]) - 1;
    fields.tm_mday = std::stoi(parts[3]);
    fields.tm_hour = std::stoi(parts[4]);
    fields.tm_min = std::stoi(parts[5]);
    const int second = std::stoi(parts[6]);
    fields.tm_sec = second == 60 ? 59 : second;  // a leap second, as the second before it + 1
    const std::tm asked = fields;
    seconds = timegm(&fields);
    if (fields.tm_year != asked.tm_year || fields.tm_mon != asked.tm_mon ||
        fields.tm_mday != asked.tm_mday || fields.tm_hour != asked.tm_hour ||
        fields.tm_min != asked.tm_min || fields.tm_sec != asked.tm_sec || second > 60)
        return false;
    seconds += second == 60;
    return true;
}

// Whether a valid UTF-8 alias has a character that is no C0, DEL or C1 control (U+0080 to
// U+009F: 0xC2 and a byte up to 0x9F).
bool shows_something(const std::string& alias) {
    for (std::size_t at = 0; at < alias.size(); ++at) {
        const unsigned char byte = static_cast<unsigned char>(alias[at]);
        if (byte >= 0x20 && byte < 0x7F) return true;
        if (byte == 0xC2 && static_cast<unsigned char>(alias[at + 1]) <= 0x9F) continue;
        if (byte >= 0xC2) return true;
    }
    return false;
}

bool all_ascii(const std::string& text) {
    for (char byte : text)
        if (static_cast<unsigned char>(byte) >= 0x80) return false;
    return true;
}

Expected reference(const std::string& file) {
    Expected expected;
    auto refuse = [&](int line) { expected.refused_line = line; return expected; };
    if (file.size() > bbsdev_drop::longest_file) return refuse(0);
    if (file.starts_with("\xEF\xBB\xBF")) return refuse(1);
    if (const int bad = first_bad_utf8_line(file)) return refuse(bad);
    std::vector<std::string> lines;
    std::string line;
    for (std::size_t at = 0; at < file.size(); ++at) {
        if (file[at] == '\r' && (at + 1 == file.size() || file[at + 1] != '\n'))
            return refuse(static_cast<int>(lines.size()) + 1);
        if (file[at] == '\r') continue;
        if (file[at] == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line += file[at];
        }
    }
    if (!file.empty() && file.back() != '\n') lines.push_back(line);
    std::smatch version;
    static const std::regex version_pattern(R"((\d{1,9})\.(\d{1,9}))");
    if (lines.empty() || !std::regex_match(lines[0], version, version_pattern)) return refuse(1);
    if (std::stol(version[1]) != 1) return refuse(1);
    if (lines.size() < 19) return refuse(static_cast<int>(lines.size()) + 1);
    if (std::stol(version[2]) == 0 && lines.size() > 19) return refuse(20);
    const std::string& type = lines[1];
    if (type == "local" || type == "stdio") {
        expected.line = door::LineKind::standard_streams;
        if (!lines[2].empty()) return refuse(3);
    } else if (type == "socket") {
        expected.line = door::LineKind::socket;
        if (!matches(lines[2], R"(\d{1,9})")) return refuse(3);
        expected.socket = std::stol(lines[2]);
    } else {
        return refuse(2);
    }
    if (!shows_something(lines[3])) return refuse(4);
    if (lines[4].empty()) return refuse(5);
    for (int index : {5, 6})
        if (!matches(lines[index], R"(\d{1,9})") || std::stol(lines[index]) < 1 ||
            std::stol(lines[index]) > 65535)
            return refuse(index + 1);
    if (!matches(lines[7], "[YN]")) return refuse(8);
    expected.text_only = lines[7] == "N";
    expected.columns = std::min(std::stol(lines[5]), 32767L);
    if (!matches(lines[8], "[YN]")) return refuse(9);
    expected.has_logoff = !lines[10].empty();
    if (expected.has_logoff &&
        (!reference_time(lines[10], expected.logoff) || expected.logoff <= now))
        return refuse(11);
    const std::string encoding = lower(lines[11]);
    if (encoding == "ibm437" || encoding == "cp437" || encoding == "437" ||
        encoding == "cspc8codepage437")
        expected.encoding = bbsdev_drop::Encoding::cp437;
    else if (encoding == "utf-8" || encoding == "csutf8")
        expected.encoding = bbsdev_drop::Encoding::utf8;
    else
        return refuse(12);
    if (!matches(lines[12], R"(([A-Za-z]{2,8}|[xXiI])(-[A-Za-z0-9]{1,8})*)")) return refuse(13);
    if (lines[14].empty()) return refuse(15);
    if (!matches(lines[16], R"(\d+|sysop|cosysop)")) return refuse(17);
    if (!matches(lines[17], R"(\d{1,9})")) return refuse(18);
    if (!matches(lines[18], "[YN]")) return refuse(19);
    return expected;
}

// Line 4 of a file the reader took.
std::string alias_line(const std::string& file) {
    std::size_t start = 0;
    for (int line = 1; line < 4; ++line) start = file.find('\n', start) + 1;
    std::string alias = file.substr(start, file.find('\n', start) - start);
    if (alias.ends_with('\r')) alias.pop_back();
    return alias;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string file(fuzz::text_of(data, size));
    const Expected expected = reference(file);
    door::Caller caller{};
    bbsdev_drop::Refusal refusal{};
    const bool taken = bbsdev_drop::parse(file, now, caller, refusal);
    fuzz::check_equal(taken ? -1 : refusal.line, expected.refused_line, "the refused line");
    if (!taken) {
        fuzz::check(caller.name[0] == '\0' && !caller.has_logoff, "a refused file filled the caller");
        return 0;
    }
    fuzz::check_equal(static_cast<long>(caller.line.kind), static_cast<long>(expected.line),
                      "the line");
    fuzz::check_equal(caller.line.socket, expected.socket, "the socket");
    fuzz::check_equal(static_cast<long>(caller.encoding), static_cast<long>(expected.encoding),
                      "the encoding");
    fuzz::check_equal(caller.terminal.text_only, expected.text_only, "whether there is no ANSI");
    fuzz::check_equal(static_cast<long>(caller.terminal.columns), expected.columns, "the width");
    fuzz::check_equal(caller.has_logoff, expected.has_logoff, "whether there is a time of logoff");
    if (expected.has_logoff)
        fuzz::check_equal(caller.logoff, expected.logoff, "the time of logoff");

    const std::string alias(caller.name);
    fuzz::check(!alias.empty() && alias.size() <= door::longest_name,
                "the alias's size");
    for (char byte : alias)
        fuzz::check(static_cast<unsigned char>(byte) >= 0x20 && byte != 0x7F,
                    "a control byte in the alias");
    std::string plain = alias_line(file);
    if (all_ascii(plain)) {
        std::erase_if(plain, [](char byte) { return byte < 0x20 || byte == 0x7F; });
        fuzz::check_equal(alias, plain.substr(0, door::longest_name), "the alias");
    }
    return 0;
}
